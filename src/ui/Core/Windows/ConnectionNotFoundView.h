#pragma once

#include <QWidget>

namespace vorn {

// What a connection window shows when its connection instance no longer exists.
class ConnectionNotFoundView final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionNotFoundView(QWidget *parent = nullptr);
};

} // namespace vorn
