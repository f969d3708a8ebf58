#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vorn::test {

// A folder of this test's own that the test servers, which run as their own system users, can
// write in: a statement that must not write a file on the server host is checked against it,
// and no run shares it with another.
class ServerReachableFolder {
public:
    ServerReachableFolder() : folder_(QDir::tempPath() + QStringLiteral("/vorn-server-XXXXXX"))
    {
        if (folder_.isValid())
            QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }
    bool isValid() const { return folder_.isValid(); }
    QString file(const QString &name) const { return folder_.filePath(name); }
    bool isEmpty() const { return QDir(folder_.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

private:
    QTemporaryDir folder_;
};

} // namespace vorn::test
