/*
 * Builds the whole pane once, in the constructor, and fills every unset option with a default
 * before any widget reads it. The form then gets three sections: icon, name and version with the
 * update button, the links, and the notice. Clicks go through the functions kept in options_, so a
 * caller can replace what they do. The static functions turn the build's macros into the texts and
 * addresses shown.
 */
#include "Views/Settings/AboutSettingsView.h"

#include "BuildConfiguration.h"
#include "Core/AppDelegate.h"
#include "Platform/NotificationCenter.h"
#include "Services/UpdaterManager.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Windows/AboutWindowController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

// A flat button whose text is drawn in orange, as the form tints its links.
QPushButton *linkButton(const QString &title)
{
    auto *button = new QPushButton(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Palette::color(NamedColor::systemOrange, false));
    button->setPalette(palette);
    // The colour is repeated here because a style sheet's text colour takes precedence over the
    // palette's. name() yields the "#rrggbb" form that the sheet can read.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                              .arg(Palette::color(NamedColor::systemOrange, false).name()));
    return button;
}

// Draws in logical units on a pixmap that holds device pixels: with a ratio of 2, a size of 64
// gives 128 by 128 pixels, still addressed as 0 to 64. The ratio has to be set before the painter
// starts, or the icon would fill only a quarter of the pixmap.
QPixmap roundedIcon(const QIcon &icon, int size, double radius)
{
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap result(QSize(size, size) * ratio);
    result.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the corners outside the clip are never painted, so
    // they have to be cleared here.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, size, size), icon.pixmap(QSize(size, size), ratio));
    return result;
}

} // namespace

AboutSettingsView::AboutSettingsView(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("AboutSettingsView"));
    // After these defaults each optional holds a value, which is why the code below dereferences
    // them unchecked. A version that is set but empty is kept and reaches versionLine() as it is.
    if (!options_.version)
        options_.version = QString::fromUtf8(BuildConfiguration::appVersion);
    if (!options_.build)
        options_.build = buildNumber();
    if (!options_.icon)
        options_.icon = QApplication::windowIcon();
    if (!options_.checkForUpdates)
        options_.checkForUpdates = [] {
            // The application's own check, as the menu command's: its answer is shown, failures too.
            if (auto *application = AppDelegate::current())
                application->checkForUpdates();
            else
                UpdaterManager::shared().checkForUpdates();
        };
    if (!options_.openUrl)
        options_.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    auto *first = form->addSection();
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8 + 4, 12, 8 + 4);
    headerRow->setSpacing(16);
    // A null icon gets no label at all, so the name and version then start at the row's left
    // margin instead of after a blank square.
    if (!options_.icon->isNull()) {
        auto *icon = new QLabel(header);
        icon->setObjectName(QStringLiteral("appIcon"));
        icon->setFixedSize(64, 64);
        icon->setPixmap(roundedIcon(*options_.icon, 64, 14));
        headerRow->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto *name = new QLabel(QStringLiteral("Vorn"), header);
    name->setObjectName(QStringLiteral("appName"));
    name->setFont(TextStyles::systemFont(TextStyles::pointSize(TextStyle::title), QFont::Medium));
    auto *version = new QLabel(versionLine(*options_.version, *options_.build), header);
    version->setObjectName(QStringLiteral("versionLine"));
    version->setFont(TextStyles::font(TextStyle::subheadline));
    version->setForegroundRole(QPalette::PlaceholderText);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Equal stretches above and below keep the two lines vertically centred beside the taller
    // icon.
    lines->addStretch(1);
    lines->addWidget(name);
    lines->addWidget(version);
    lines->addStretch(1);
    headerRow->addLayout(lines);
    headerRow->addStretch(1);
    first->addRow(header);

    auto *updateRow = new QWidget;
    auto *updateLayout = new QHBoxLayout(updateRow);
    updateLayout->setContentsMargins(12, 6, 12, 6);
    auto *check = new QPushButton(QStringLiteral("Check for Updates"), updateRow);
    check->setObjectName(QStringLiteral("checkForUpdates"));
    check->setMinimumHeight(28);
    // The palette stores a resolved colour, not a name that follows the appearance, so the tint is
    // applied once now and again after each appearance change.
    const auto tintCheck = [check] {
        QPalette tint = check->palette();
        // The primary (label) colour, not the orange of the form's links.
        tint.setColor(QPalette::ButtonText, Palette::shared().color(NamedColor::label));
        check->setPalette(tint);
    };
    tintCheck();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, check,
                                             [tintCheck](const NotificationCenter::Notification &) { tintCheck(); });
    connect(check, &QPushButton::clicked, this, [this] { options_.checkForUpdates(); });
    updateLayout->addWidget(check);
    updateLayout->addStretch(1);
    first->addRow(updateRow);

    auto *links = form->addSection();
    const QUrl website = websiteURL();
    const QUrl repository = repositoryURL();
    // Drops the path's leading slash, so "/owner/name" is shown as "owner/name". An address
    // without a path gives an empty title, which disables the button below.
    const QString repositoryTitle = repository.path().mid(1);
    // Each entry becomes one labelled row in this order, and its label also serves as the button's
    // object name.
    const struct {
        QString label;
        QString title;
        QUrl url;
    } rows[] = {
        {QStringLiteral("Website"), website.host(), website},
        {QStringLiteral("GitHub"), repositoryTitle, repository},
        {QStringLiteral("Support"), supportEmail(), QUrl(QStringLiteral("mailto:") + supportEmail())},
    };
    for (const auto &row : rows) {
        auto *button = linkButton(row.title);
        button->setObjectName(row.label);
        // An address that forms no URL opens nothing.
        button->setEnabled(row.url.isValid() && !row.title.isEmpty());
        // The URL is captured by value because the table is local to the constructor and is gone
        // by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, url = row.url] { options_.openUrl(url); });
        links->addLabeledRow(row.label, button);
    }

    // Created without a parent; adding it to noticeLayout below makes noticeRow its owner.
    auto *notice = new QLabel(legalNotice());
    notice->setObjectName(QStringLiteral("legalNotice"));
    notice->setFont(TextStyles::font(TextStyle::footnote));
    notice->setForegroundRole(QPalette::PlaceholderText);
    notice->setWordWrap(true);
    auto *third = form->addSection();
    auto *noticeRow = new QWidget;
    auto *noticeLayout = new QHBoxLayout(noticeRow);
    noticeLayout->setContentsMargins(12, 8, 12, 8);
    noticeLayout->addWidget(notice);
    third->addRow(noticeRow);
}

QString AboutSettingsView::versionLine(const QString &version, const QString &build)
{
    return QStringLiteral("Version %1 (%2)").arg(version.isEmpty() ? QStringLiteral("Unknown") : version, build);
}

// Strict parsing turns a malformed address into an invalid URL instead of a repaired one, and the
// row's button is then disabled. QStringLiteral also requires the macro to be a plain string
// literal.
QUrl AboutSettingsView::websiteURL()
{
    return QUrl(QStringLiteral(VORN_WEBSITE_URL), QUrl::StrictMode);
}

QUrl AboutSettingsView::repositoryURL()
{
    return QUrl(QStringLiteral(VORN_REPOSITORY_URL), QUrl::StrictMode);
}

QString AboutSettingsView::supportEmail()
{
    return QStringLiteral(VORN_SUPPORT_EMAIL);
}

// Decoded as UTF-8, so the notice may hold characters outside ASCII.
QString AboutSettingsView::legalNotice()
{
    return QString::fromUtf8(VORN_LEGAL_NOTICE);
}

} // namespace vorn
