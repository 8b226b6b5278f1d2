/*
 * libzup: the tool kit for other programs.
 *
 * Folders of the executable and the desktop, listing the paths under a folder,
 * unnamed recursive mutexes, threads that are joined or detached, sleeping, a
 * millisecond clock, the process's user CPU time and local-time strings in the
 * basic ISO 8601 form. Strings are narrow strings in the local code page.
 *
 * No function logs or lets an exception out, with one exception:
 * zup_time_get_td_min throws std::logic_error when the clock or the calendar
 * conversions fail (it has no other way to report it). The functions that use it
 * catch that and give their own failure value.
 */
#ifndef ZUP_H
#define ZUP_H

#include <stdint.h>

#if defined(ZUP_BUILDING)
#define ZUP_API __attribute__((visibility("default")))
#else
#define ZUP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define ZUP_OK 0
#define ZUP_E_FAIL ((int)0x80000000u)          /* system call failed, or wrong state */
#define ZUP_E_NULL_POINTER ((int)0x80000001u)  /* a required pointer is null */
#define ZUP_E_BUFFER_SMALL ((int)0x80000003u)  /* the caller's buffer is too small */
#define ZUP_E_TIMEOUT ((int)0x80000013u)       /* a join ran out of time */

/* Time-outs in milliseconds are taken as unsigned 32-bit values: -1 waits without limit. */
#define ZUP_INFINITE (-1)

/* Smallest desktop buffer accepted by zup_fs_get_desktop_dir. */
#define ZUP_DESKTOP_MIN_SIZE 260u

typedef struct zup_mutex zup_mutex;
typedef struct zup_thread zup_thread;
typedef void (*zup_thread_fn)(void* arg);

/* Frees memory handed out by the library (null is allowed). */
ZUP_API void zup_free(void* p);

/* 0x00050000: version 0.5.0.0, one byte per part, major first. */
ZUP_API uint32_t zup_get_version(void);

/*
 * Lists the paths under folder ("folder/name"), in the order the file system
 * gives them. With recursive == 1 the contents of every sub-folder follow its own
 * path at once (depth first); symbolic links are listed but never followed. A
 * sub-folder that cannot be read adds nothing. Returns the number of paths and,
 * when it is not 0, *out = an array of that many paths; free every path and then
 * the array with zup_free. 0 leaves *out untouched. -1 for a null argument or a
 * folder that cannot be read.
 */
ZUP_API int zup_fs_list_paths(const char* folder, int recursive, char*** out);

/*
 * Folder of the running executable, without a trailing '/' ("/" for an executable
 * in the root). Null size: ZUP_E_NULL_POINTER. Null buffer: *size = length + 1,
 * ZUP_OK. A buffer of *size bytes that cannot hold the folder and its NUL:
 * ZUP_E_BUFFER_SMALL, buffer untouched. ZUP_E_FAIL when the path cannot be read.
 */
ZUP_API int zup_fs_get_executable_dir(char* buffer, uint32_t* size);
/* The same as zup_fs_get_executable_dir on this platform. */
ZUP_API int zup_fs_get_app_bundle_dir(char* buffer, uint32_t* size);

/*
 * The user's desktop folder: XDG_DESKTOP_DIR of the user-dirs configuration, else
 * $HOME/Desktop; it is not created. Null size: ZUP_E_NULL_POINTER. Null buffer:
 * *size = the larger of 260 and length + 1, ZUP_OK. *size below 260, or below
 * length + 1: ZUP_E_BUFFER_SMALL and nothing written. No home folder: ZUP_E_FAIL.
 */
ZUP_API int zup_fs_get_desktop_dir(char* buffer, uint32_t* size);

/*
 * Unnamed recursive mutexes. A lock answers ZUP_OK only when the mutex was obtained
 * normally. When its previous owner thread ended while holding it, the locker
 * repairs it, releases it again and answers ZUP_E_FAIL; the next lock succeeds.
 * Releasing a mutex that is locked or waited on is a caller error.
 * Every function answers ZUP_E_NULL_POINTER for a null mutex.
 */
ZUP_API zup_mutex* zup_mutex_create(void);
ZUP_API void zup_mutex_release(zup_mutex* mutex);
ZUP_API int zup_mutex_lock(zup_mutex* mutex);
ZUP_API int zup_mutex_try_lock(zup_mutex* mutex);
ZUP_API int zup_mutex_try_lock_for(zup_mutex* mutex, int milliseconds);
/* ZUP_E_FAIL when the calling thread does not own the mutex. */
ZUP_API int zup_mutex_unlock(zup_mutex* mutex);

/*
 * Threads. zup_thread_create returns an object also when the thread could not be
 * started (or fn is null); its id is then 0, and its join or detach frees it and
 * answers ZUP_E_FAIL. Every thread must be joined or detached by exactly one
 * caller; after a successful join, or any detach, the object must not be used.
 * Null objects answer ZUP_E_NULL_POINTER; a second join or detach while the
 * object lives answers ZUP_E_FAIL, as does a thread joining itself.
 */
ZUP_API zup_thread* zup_thread_create(zup_thread_fn fn, void* arg);
ZUP_API int zup_thread_detach(zup_thread* thread);
ZUP_API int zup_thread_join(zup_thread* thread);
/* ZUP_E_TIMEOUT when the thread did not end in time; the object can be joined again. */
ZUP_API int zup_thread_join_with_timeout(zup_thread* thread, int milliseconds);
/* The system id of the thread (0 for null or a thread that never started). */
ZUP_API uint32_t zup_thread_get_id(zup_thread* thread);
/* The system id of the calling thread, from the same space as zup_thread_get_id. */
ZUP_API uint32_t zup_thread_get_current_thread_id(void);

/* Sleeps the given milliseconds; signals do not cut it short; -1 sleeps for ever. */
ZUP_API void zup_sleep(int milliseconds);

/* Milliseconds since midnight UTC. */
ZUP_API uint32_t zup_get_msec(void);
/* User-mode CPU time of the whole process, in microseconds. */
ZUP_API double zup_get_usage_time(void);

/*
 * Local time as eight values: year, month, day of week (0 = Sunday), day, hour,
 * minute, second, milliseconds. A null out does nothing.
 */
ZUP_API void zup_time_get_local_time(uint16_t* out);

/*
 * Local time as "YYYYMMDDThhmmss[.mmm]<zone>" into out (at least 25 bytes), the
 * zone suffix being that of the printed time itself ("Z", "+hhmm" or "-hhmm").
 * While an override text is set, its first 24 characters are written instead.
 * "" is written when the clock cannot be read. A null out does nothing.
 */
ZUP_API void zup_time_get_local_time_iso_string(int with_milliseconds, char* out);
/*
 * Sets the override text of zup_time_get_local_time_iso_string; "" or null switches
 * it off. Not synchronised: do not set it while another thread reads the string.
 */
ZUP_API void zup_time_set_local_time_iso_string_stub(const char* text);

/*
 * Local standard time minus UTC, in whole minutes (east positive); while daylight
 * saving time is in force this is still the standard offset. The standard offset is
 * the one the system's time-zone data defines as standard for the zone: for
 * Europe/Dublin that data calls summer time (UTC+1) standard and winter time a
 * negative saving, so the answer is +60 in winter as in summer. Throws
 * std::logic_error when the clock or a conversion fails.
 */
ZUP_API int zup_time_get_td_min(void);

/*
 * Zone suffix of a difference in minutes (*d, or zup_time_get_td_min() when d is
 * null): "Z", or "+hhmm" / "-hhmm" into out (at least 6 bytes), or the extended
 * "+hh:mm" / "-hh:mm" (at least 7 bytes). Returns the characters written, or -1
 * when the text does not fit (out then holds the cut text), out is null or the
 * zone cannot be read.
 */
ZUP_API int zup_time_get_tz_iso_string(const int* d, char* out);
ZUP_API int zup_time_get_tz_iso_ext_string(const int* d, char* out);

#ifdef __cplusplus
}
#endif

#endif /* ZUP_H */
