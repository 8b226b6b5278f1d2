#pragma once
// Marks what liblx_orvane exports; everything else is hidden.
#define LX_ORVANE_API __attribute__((visibility("default")))
