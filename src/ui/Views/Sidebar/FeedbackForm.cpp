/*
 * Lays out a heading and four painted rows, opens a web page when a row is clicked and then clears
 * the view model's feedback flag. Hover runs in a loop: a row reports its key to the form, the
 * form stores it and sets isTinted on the rows, and they repaint from that. The hover key and the
 * type given to openGitHubIssue() are separate strings, and for the question row they differ
 * ("question" and "general"). The addresses are read from the settings on each click, so a changed
 * setting counts without rebuilding the form.
 */
#include "Views/Sidebar/FeedbackForm.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QVBoxLayout>

#include <functional>

namespace vorn {

namespace {

// One row: icon, title and description, the outward arrow; tinted while hovered.
class FeedbackRow final : public QAbstractButton {
public:
    FeedbackRow(Symbol icon, NamedColor iconColor, const QString &title, const QString &description, QString key,
                std::function<void(std::optional<QString>)> onHover, QWidget *parent)
        : QAbstractButton(parent), icon_(icon), iconColor_(iconColor), key_(std::move(key)), onHover_(std::move(onHover))
    {
        // Uses key_ because the parameter has been moved from by now. row() and setHoveredButton()
        // find a row by this name.
        setObjectName(QStringLiteral("feedbackRow:") + key_);
        setCursor(Qt::PointingHandCursor);
        setText(title);
        description_ = description;
        // Padding, title line, gap, description line, padding: 60 in all. paintEvent() draws at
        // the same offsets, with the description at 12 + 18 + 2 = 32, so change both together.
        setFixedHeight(12 + 18 + 2 + 16 + 12);
        Palette::repaintOnAppearanceChange(this);
    }
    // Written by setHoveredButton(); the row itself just reports the pointer, which keeps the form
    // the one place that decides which row is tinted.
    bool isTinted = false;

protected:
    void enterEvent(QEnterEvent *) override { onHover_(key_); }
    void leaveEvent(QEvent *) override { onHover_(std::nullopt); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Inset by half the 0.5 pen width, so that the outline stays inside the widget instead of
        // being clipped at its edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
        if (isTinted)
            painter.fillPath(shape, Palette::withOpacity(Palette::shared().color(NamedColor::control), 0.3));
        painter.setPen(QPen(Palette::shared().color(NamedColor::separator), 0.5));
        painter.drawPath(shape);
        icon_.draw(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), Palette::shared().color(iconColor_));
        // Icon inset, icon width and gap put the text at 38. The 30 kept free on the right holds
        // the arrow (12), its margin (12) and a gap of 6.
        const qreal textX = 12 + 18 + 8;
        painter.setFont(TextStyles::systemFont(14, QFont::Medium));
        painter.setPen(Palette::shared().color(NamedColor::label));
        painter.drawText(QRectF(textX, 12, width() - textX - 30, 18), Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.setFont(TextStyles::systemFont(12));
        painter.setPen(Palette::shared().color(NamedColor::secondaryLabel));
        const qreal textWidth = width() - textX - 30;
        // Elision measures with the painter's current font, so the smaller font has to be set
        // first.
        painter.drawText(QRectF(textX, 32, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(description_, Qt::ElideRight, int(textWidth)));
        Symbol("arrow.up.right").draw(painter, QRectF(width() - 12 - 12, (height() - 12) / 2.0, 12, 12),
                                     Palette::shared().color(NamedColor::secondaryLabel));
    }

private:
    Symbol icon_;
    NamedColor iconColor_;
    QString key_;
    QString description_;
    std::function<void(std::optional<QString>)> onHover_;
};

} // namespace

// The fallback applies when the key is unset. A stored value is returned unchecked; the check for
// a scheme comes when the address is opened.
QString FeedbackForm::newIssueAddress()
{
    return QSettings().value(QLatin1String(issueTrackerKey), QStringLiteral("https://github.com/vorn-app/vorn/issues/new")).toString();
}

QString FeedbackForm::socialProfileAddress()
{
    return QSettings().value(QLatin1String(socialProfileKey), QStringLiteral("https://x.com/vornapp")).toString();
}

// The template is appended as plain text, so the configured address must not bring a query of its
// own. The match is exact: "question" would fall through to the plain page.
QString FeedbackForm::issueAddress(const QString &type)
{
    const QString base = newIssueAddress();
    if (type == QLatin1String("bug"))
        return base + QStringLiteral("?template=bug_report.md");
    if (type == QLatin1String("feature"))
        return base + QStringLiteral("?template=feature_request.md");
    if (type == QLatin1String("general"))
        return base + QStringLiteral("?template=question.md");
    return base;
}

FeedbackForm::FeedbackForm(SidebarViewModel *viewModel, QWidget *parent) : QWidget(parent), viewModel_(viewModel)
{
    setObjectName(QStringLiteral("FeedbackForm"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *title = new QLabel(QStringLiteral("We\u2019re here to help"), this);
    title->setFont(TextStyles::font(TextStyle::title3));
    auto *subtitle = new QLabel(QStringLiteral("Found a bug, have an idea, or just a question? We\u2019d love to hear from you."), this);
    subtitle->setFont(TextStyles::font(TextStyle::callout));
    // The width is fixed, so a long subtitle has to wrap and grow downwards.
    subtitle->setWordWrap(true);
    Palette::setWidgetColor(subtitle, {QPalette::WindowText}, NamedColor::secondaryLabel);
    // A layout of its own gives the two labels a gap of 4 instead of the column's 16.
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(title);
    header->addWidget(subtitle);
    column->addLayout(header);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(12);
    // Each row gets a copy. The bare this holds because the rows are children of the form and are
    // destroyed with it.
    auto hover = [this](std::optional<QString> key) { setHoveredButton(std::move(key)); };
    struct Spec {
        Symbol icon;
        NamedColor color;
        const char16_t *title;
        const char16_t *description;
        const char *key;
        std::function<void()> action;
    };
    // The order here is the order on screen. The table cannot be static, since its actions capture
    // this form.
    const Spec specs[] = {
        {"exclamationmark.triangle.fill", NamedColor::systemRed, u"Report a Bug", u"Spotted something broken? Tell us and we\u2019ll fix it.",
         "bug", [this] { openGitHubIssue(QStringLiteral("bug")); }},
        {"lightbulb.fill", NamedColor::systemBlue, u"Request a Feature", u"Got an idea? Share it \u2014 we\u2019re all ears.", "feature",
         [this] { openGitHubIssue(QStringLiteral("feature")); }},
        {"message.fill", NamedColor::systemGreen, u"Ask a Question", u"Curious about something? Just ask.", "question",
         [this] { openGitHubIssue(QStringLiteral("general")); }},
        {"bolt.fill", NamedColor::systemOrange, u"Quick Help", u"Need help right now? Ping us on X", "twitter",
         [this] { openQuickHelp(); }},
    };
    for (const auto &spec : specs) {
        auto *row = new FeedbackRow(spec.icon, spec.color, QString::fromUtf16(spec.title),
                                    QString::fromUtf16(spec.description), QString::fromLatin1(spec.key), hover, this);
        // The connection keeps its own copy of the action, so it does not depend on the local
        // table, and it ends with the form.
        connect(row, &QAbstractButton::clicked, this, spec.action);
        rows->addWidget(row);
    }
    column->addLayout(rows);
}

// Null for a key that no row has.
QWidget *FeedbackForm::row(const QString &key) const
{
    return findChild<QWidget *>(QStringLiteral("feedbackRow:") + key);
}

// Moving from "bug" to "feature" arrives as two calls, first with no key from the row left, then
// with "feature". A repeated key returns early and repaints nothing.
void FeedbackForm::setHoveredButton(std::optional<QString> key)
{
    if (hoveredButton_ == key)
        return;
    hoveredButton_ = std::move(key);
    // The row class declares no Q_OBJECT, so this search matches by QAbstractButton; the rows have
    // to stay the only buttons in the form.
    for (auto *row : findChildren<FeedbackRow *>()) {
        row->isTinted = hoveredButton_ && row->objectName() == QStringLiteral("feedbackRow:") + *hoveredButton_;
        row->update();
    }
}

void FeedbackForm::openGitHubIssue(const QString &type)
{
    // An address such as "host/path" parses as a valid relative URL, hence the extra test for a
    // scheme. Without one nothing opens, yet the flag is still cleared.
    const QUrl url(issueAddress(type), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
    clearFeedbackFlag();
}

void FeedbackForm::openQuickHelp()
{
    const QUrl url(socialProfileAddress(), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
    clearFeedbackFlag();
}

// Shared last step of both actions. The view model may be gone before the form, in which case the
// pointer reads null.
void FeedbackForm::clearFeedbackFlag()
{
    if (viewModel_)
        viewModel_->setShowingFeedback(false);
}

} // namespace vorn
