#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace vorn {

// The user-defaults store: QSettings (organisation "Vorn") with the change notification
// QSettings lacks. A write through here that changes the stored value is on disk before
// `changed` is emitted, so observers that read QSettings see it. Main thread only.
class UserDefaults final : public QObject {
    Q_OBJECT
public:
    // Created on first use; lives as long as the process.
    static UserDefaults &shared();

    // The stored value, or an invalid QVariant while the key is absent.
    QVariant value(const QString &key) const;
    // Stores `value` and emits `changed` when it differs from what was stored.
    void setValue(const QString &key, const QVariant &value);

Q_SIGNALS:
    void changed(const QString &key);

private:
    UserDefaults() = default;
};

} // namespace vorn
