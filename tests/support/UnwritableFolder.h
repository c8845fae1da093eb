#pragma once

#include <juce_core/juce_core.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <optional>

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

// The folder of a settings file refuses every save for this object's lifetime, in one of the
// ways a user's folder may; afterwards it takes saves again, though what it held may be gone.
class UnwritableSettingsFolder
{
public:
    enum class Way
    {
        fileInItsPlace,
        readOnly,
        directoryForTheFile,
    };

    static constexpr Way allWays[] = { Way::fileInItsPlace, Way::readOnly, Way::directoryForTheFile };

    static const char* describe (Way way)
    {
        switch (way)
        {
            case Way::fileInItsPlace: return "a plain file in place of the folder";
            case Way::readOnly: return "a read-only folder";
            case Way::directoryForTheFile: return "a directory in place of the file";
        }

        return "";
    }

    UnwritableSettingsFolder (const juce::File& settingsFile, Way w)
        : file (settingsFile), folder (settingsFile.getParentDirectory()), way (w)
    {
        folder.createDirectory();

        switch (way)
        {
            case Way::fileInItsPlace:
                folder.deleteRecursively();
                folder.replaceWithText ("x");
                break;
            case Way::readOnly:
                folder.setReadOnly (true, true);
                permissions.emplace(); // or root would write there anyway
                break;
            case Way::directoryForTheFile:
                file.deleteFile();
                file.createDirectory();
                break;
        }
    }

    ~UnwritableSettingsFolder()
    {
        permissions.reset();

        switch (way)
        {
            case Way::fileInItsPlace:
                folder.deleteFile();
                folder.createDirectory();
                break;
            case Way::readOnly:
                folder.setReadOnly (false, true);
                break;
            case Way::directoryForTheFile:
                file.deleteRecursively();
                break;
        }
    }

private:
    const juce::File file, folder;
    const Way way;
    std::optional<FilePermissionsApply> permissions;

    JUCE_DECLARE_NON_COPYABLE (UnwritableSettingsFolder)
};
