#pragma once

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace vorn::test {

// Files (and folders) that nobody may write while it holds them, root included: the file
// system's immutable flag, or for a user who may not set it, the write permission taken away.
// CI runs as root, for whom permissions alone stop nothing.
//
// Permissions bind the next open only: a file already open for writing stays writable, so a
// SQLite database the store holds open would go on taking its writes. Held by permissions, a
// database's index beside it (its -shm) refuses writes too: the store, finding its index
// unwritable, opens the database afresh, and SQLite opens read-only a file it may not write.
class UnwritableFiles {
public:
    explicit UnwritableFiles(const QStringList &paths)
    {
        allHeld_ = true;
        for (const QString &path : paths) {
            if (setImmutable(path, true)) {
                held_.push_back({path, Hold::immutable});
            } else if (::geteuid() == 0 || !takeWritePermission(path)) {
                allHeld_ = false;
            } else if (const QString index = path + QStringLiteral("-shm"); !paths.contains(index) && QFile::exists(index)) {
                allHeld_ = takeWritePermission(index) && allHeld_;
            }
        }
        for (const auto &entry : held_)
            allHeld_ = allHeld_ && ::access(QFile::encodeName(entry.path).constData(), W_OK) != 0;
    }
    ~UnwritableFiles() { release(); }
    UnwritableFiles(const UnwritableFiles &) = delete;
    UnwritableFiles &operator=(const UnwritableFiles &) = delete;

    // Whether every path refuses writes; where not, the file system or user cannot do it and
    // the test skips.
    bool held() const { return allHeld_; }

    // Writable again, as before.
    void release()
    {
        for (const auto &entry : std::exchange(held_, {})) {
            if (entry.hold == Hold::immutable)
                setImmutable(entry.path, false);
            else
                QFile::setPermissions(entry.path, entry.permissions);
        }
    }

private:
    bool takeWritePermission(const QString &path)
    {
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        if (!QFile::setPermissions(path, permissions & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                                                         | QFileDevice::WriteOther)))
            return false;
        held_.push_back({path, Hold::permissions, permissions});
        return true;
    }

    static bool setImmutable(const QString &path, bool immutable)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    enum class Hold { immutable, permissions };
    struct Entry {
        QString path;
        Hold hold;
        QFileDevice::Permissions permissions = {};
    };
    std::vector<Entry> held_;
    bool allHeld_ = false;
};

} // namespace vorn::test
