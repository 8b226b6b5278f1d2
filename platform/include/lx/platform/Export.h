#pragma once
// Marks what liblxplatform exports; everything else is hidden.
#define LXPLATFORM_API __attribute__((visibility("default")))
