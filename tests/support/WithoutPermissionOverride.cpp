/*
 * Drops three effective capabilities on a fresh thread, runs the work there and returns only after
 * it has finished.
 */
#include "WithoutPermissionOverride.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

void withoutPermissionOverride(const std::function<void()> &work)
{
    std::thread thread([&] {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            // Each data word holds 32 capabilities: CAP_FOWNER, number 3, is bit 3 of word 0.
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[capability / 32].effective &= ~(1u << (capability % 32));
            ::syscall(SYS_capset, &header, data);
        }
        work();
    });
    thread.join();
}
