#ifndef LX_MAKER_USB_H
#define LX_MAKER_USB_H
/* USB identity of the maker's devices as the simulated monitors present them. Product ids
 * 0x4000..0x7FFF are monitors (device category 1). */
#include <stdint.h>

#define LX_MAKER_USB_VENDOR_ID 0x4C58u
#define LX_MAKER_USB_MONITOR_PRODUCT_ID 0x4001u

#ifdef __cplusplus
inline constexpr uint16_t kMakerUsbVendorId = LX_MAKER_USB_VENDOR_ID;
inline constexpr uint16_t kMakerUsbMonitorProductId = LX_MAKER_USB_MONITOR_PRODUCT_ID;
#endif

#endif
