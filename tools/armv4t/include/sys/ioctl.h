/* ioctl of the handheld's Linux (linux_system.c), which newlib does not declare. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int ioctl(int fd, unsigned long request, ...);

#ifdef __cplusplus
}
#endif
