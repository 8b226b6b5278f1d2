/* The public header compiles as C and names every function of the library. */
#include "zup.h"

#include <stddef.h>

/* A prototype before the definition; ExportsTest.cpp declares the same function with C linkage. */
size_t zup_header_check_c(void);

size_t zup_header_check_c(void) {
    /* Casting each function to one pointer type lets a single array hold them all, and the file
       compiles only if the header declares every name, so a missing declaration stops the build. */
    void (*const functions[])(void) = {
        (void (*)(void))zup_free,
        (void (*)(void))zup_get_version,
        (void (*)(void))zup_fs_list_paths,
        (void (*)(void))zup_fs_get_executable_dir,
        (void (*)(void))zup_fs_get_app_bundle_dir,
        (void (*)(void))zup_fs_get_desktop_dir,
        (void (*)(void))zup_mutex_create,
        (void (*)(void))zup_mutex_release,
        (void (*)(void))zup_mutex_lock,
        (void (*)(void))zup_mutex_try_lock,
        (void (*)(void))zup_mutex_try_lock_for,
        (void (*)(void))zup_mutex_unlock,
        (void (*)(void))zup_thread_create,
        (void (*)(void))zup_thread_detach,
        (void (*)(void))zup_thread_join,
        (void (*)(void))zup_thread_join_with_timeout,
        (void (*)(void))zup_thread_get_id,
        (void (*)(void))zup_thread_get_current_thread_id,
        (void (*)(void))zup_sleep,
        (void (*)(void))zup_get_msec,
        (void (*)(void))zup_get_usage_time,
        (void (*)(void))zup_time_get_local_time,
        (void (*)(void))zup_time_get_local_time_iso_string,
        (void (*)(void))zup_time_set_local_time_iso_string_stub,
        (void (*)(void))zup_time_get_td_min,
        (void (*)(void))zup_time_get_tz_iso_string,
        (void (*)(void))zup_time_get_tz_iso_ext_string,
    };
    size_t present = 0;
    /* Counts the entries that are not null; ExportsTest.cpp compares this count with the size of
       its export list. */
    for (size_t i = 0; i < sizeof functions / sizeof functions[0]; ++i) present += functions[i] != NULL;
    return present;
}
