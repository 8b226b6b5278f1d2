#pragma once
// Marks what liblxcommon exports; everything else is hidden.
#define LX_PROFILE_API __attribute__((visibility("default")))
