#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vorn {

// Why a Convex authorisation did not yield a project: the sheet shows description() as it is.
class ConvexOAuthError : public std::exception {
public:
    // `reason` is the service's words, or ours where it gave none.
    explicit ConvexOAuthError(const QString &reason)
        : description_(QStringLiteral("Failed to authorize with Convex: ") + reason), what_(description_.toUtf8())
    {
    }
    const QString &description() const noexcept { return description_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString description_;
    QByteArray what_;
};

} // namespace vorn
