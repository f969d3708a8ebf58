/*
 * Builds the About window as a parentless widget and pairs it with a controller that places and
 * shows it. Closing the window deletes it, and its destruction in turn schedules the controller's
 * deletion, so a pointer to either must not be kept past the close.
 */
#include "Views/Windows/AboutWindowController.h"

#include "BuildConfiguration.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace vorn {

QString appVersion()
{
    const QString version = QString::fromUtf8(BuildConfiguration::appVersion);
    return version.isEmpty() ? QStringLiteral("Unknown") : version;
}

QString buildNumber()
{
    return QString::fromUtf8(BuildConfiguration::buildNumber);
}

AboutWindowController::AboutWindowController() : window_(createAboutWindow())
{
    // The controller lives as long as its window.
    connect(window_, &QObject::destroyed, this, &QObject::deleteLater);
}

AboutWindowController::~AboutWindowController() = default;

QWidget *AboutWindowController::createAboutWindow()
{
    auto *window = new QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("AboutWindow"));
    // Starts the cleanup chain: without it a close would merely hide the window, and the
    // controller waiting for destroyed() would stay too.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString());
    window->setFixedSize(440, 150);

    auto *outer = new QHBoxLayout(window);
    outer->setSpacing(20);
    outer->setContentsMargins(30, 0, 30, 0);
    outer->addStretch();

    auto *icon = new QLabel;
    icon->setFixedSize(84, 84);
    const QIcon appIcon = QApplication::windowIcon();
    // With no application icon the label stays blank but keeps its 84 by 84 space, so the text
    // does not shift.
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(84, 84));
    outer->addWidget(icon, 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    auto *name = new QLabel(QStringLiteral("Vorn"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(28);
    name->setFont(nameFont);
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the version text
    // would not be filled in.
    auto *version = new QLabel(QStringLiteral("Version %1 (%2)").arg(appVersion(), buildNumber()));
    version->setObjectName(QStringLiteral("version"));
    QFont small = version->font();
    small.setPixelSize(12);
    version->setFont(small);
    version->setForegroundRole(QPalette::PlaceholderText);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *rights = new QLabel(QStringLiteral("© 2026 Vorn. All rights reserved."));
    QFont tiny = rights->font();
    tiny.setPixelSize(11);
    rights->setFont(tiny);
    rights->setForegroundRole(QPalette::PlaceholderText);
    rights->setWordWrap(true);
    rights->setMaximumWidth(286);
    // A wrapping label asks for little width; it takes up to 286 points before it wraps.
    rights->setMinimumWidth(std::min(286, QFontMetrics(tiny).horizontalAdvance(rights->text()) + 2));
    text->addWidget(name);
    text->addWidget(version);
    text->addSpacing(10);
    text->addWidget(rights);
    outer->addLayout(text);
    // Has to follow addLayout(): setAlignment() finds the layout among the row's items.
    outer->setAlignment(text, Qt::AlignVCenter);
    outer->addStretch();
    return window;
}

void AboutWindowController::showCentered()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The fixed size is known before the window is shown. On an available area of 1920 by 1040
        // at the origin the centre is (959, 519), which puts the 440 by 150 frame at (740, 445).
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    window_->show();
}

} // namespace vorn
