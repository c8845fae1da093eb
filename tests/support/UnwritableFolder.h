#pragma once

#include <juce_core/juce_core.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

// For its lifetime the calling thread is held to file permissions as any user is: the
// capabilities that let root write, read and change any file are dropped from the thread's
// effective set, and given back afterwards. Capabilities belong to a thread, so the others keep
// theirs. Without those capabilities (not root) there is nothing to drop.
class FilePermissionsApply
{
public:
    FilePermissionsApply()
    {
        if (::syscall (SYS_capget, &header, saved.data()) != 0)
            return;

        auto reduced = saved;

        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[(size_t) CAP_TO_INDEX (capability)].effective &= ~CAP_TO_MASK (capability);

        applied = ::syscall (SYS_capset, &header, reduced.data()) == 0;
    }

    ~FilePermissionsApply()
    {
        if (applied)
            ::syscall (SYS_capset, &header, saved.data());
    }

    bool isApplied() const { return applied; }

private:
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> saved {};
    bool applied = false;

    JUCE_DECLARE_NON_COPYABLE (FilePermissionsApply)
};
