// Test helpers that need root: small tmpfs mounts, read-only bind mounts and an XFS image that clones, in a
// mount namespace of our own.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace install {

// Why this process cannot make mounts, or "" when it can. The first call moves the process into a mount
// namespace of its own whose mounts do not reach the rest of the system: whatever it mounts goes with the
// process, even when a test crashes before its clean-up runs.
inline const std::string& MountsUnavailable() {
    static const std::string Reason = []() -> std::string {
        if (::geteuid() != 0)
            return "mounting needs root";
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of our own: ") + std::strerror(errno);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        return "";
    }();
    return Reason;
}

// A mount over an existing folder, taken away again when the object goes.
class TScratchMount {
public:
    // A tmpfs of Bytes bytes over Folder, with room for at most Files files and folders when that is given.
    static TScratchMount Tmpfs(const std::string& Folder, std::size_t Bytes, std::size_t Files = 0) {
        std::string Options = "size=" + std::to_string(Bytes) + ",mode=0755";
        if (Files > 0)
            Options += ",nr_inodes=" + std::to_string(Files);
        Check(::mount("tmpfs", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options.c_str()), "tmpfs");
        return TScratchMount(Folder);
    }
    // Folder mounted over itself, read-only: its files stay visible and nothing can be written there.
    static TScratchMount ReadOnly(const std::string& Folder) {
        Check(::mount(Folder.c_str(), Folder.c_str(), nullptr, MS_BIND, nullptr), "bind");
        TScratchMount Mount(Folder);
        Check(::mount(nullptr, Folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr),
              "read-only remount");
        return Mount;
    }

    // An XFS file system that clones (reflink=1) over Folder, made by mkfs.xfs in the sparse image file Image
    // and mounted through a loop device. Raises an error naming the step that failed (mkfs.xfs missing, no
    // loop device).
    static TScratchMount XfsWithReflinks(const std::string& Folder, const std::string& Image) {
        Run("truncate -s 320M '" + Image + "' && mkfs.xfs -q -m reflink=1 '" + Image + "' 2>/dev/null",
            "mkfs.xfs");
        Run("mount -o loop '" + Image + "' '" + Folder + "' 2>/dev/null", "loop");
        return TScratchMount(Folder);
    }

    TScratchMount(TScratchMount&& Other) noexcept : MountPoint(std::move(Other.MountPoint)) {
        Other.MountPoint.clear();
    }
    TScratchMount(const TScratchMount&) = delete;
    TScratchMount& operator=(const TScratchMount&) = delete;
    TScratchMount& operator=(TScratchMount&&) = delete;
    ~TScratchMount() {
        if (!MountPoint.empty())
            ::umount2(MountPoint.c_str(), MNT_DETACH);
    }

private:
    explicit TScratchMount(std::string Folder) : MountPoint(std::move(Folder)) {}
    static void Check(int Result, const char* What) {
        if (Result != 0)
            throw std::runtime_error(std::string("cannot make a ") + What +
                                     " mount: " + std::strerror(errno));
    }

    static void Run(const std::string& Command, const char* What) {
        if (std::system(Command.c_str()) != 0)
            throw std::runtime_error(std::string("cannot make an XFS ") + What + " mount");
    }

    std::string MountPoint;
};

} // namespace install
