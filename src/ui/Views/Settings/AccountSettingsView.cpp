/*
 * Shows the account service's state by throwing the page away and building a new one after each
 * change, so no widget is ever updated in place. Three service signals and the appearance
 * notification lead to rebuild(), which picks the signed-in or signed-out page. The buttons only
 * call the service, and the result comes back through those same signals. A flag set by
 * startLogin() lets the end of a browser sign-in raise the window once. The capsule button used
 * for signing up is painted here too.
 */
#include "Views/Settings/AccountSettingsView.h"

#include "Models/WorkOSUser.h"
#include "Platform/NotificationCenter.h"
#include "Services/AnalyticsService.h"
#include "Services/WorkOSAuthService.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Settings/SettingsForm.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vorn {

namespace {

constexpr double horizontalPadding = 18;
constexpr double verticalPadding = 9;

QFont glassFont()
{
    return TextStyles::systemFont(13, QFont::DemiBold);
}

// The area takes ownership of the content. Being resizable, it stretches the content to its own
// width, which lets the pages centre and wrap; only vertical scrolling is offered.
QScrollArea *scrollingArea(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

} // namespace

TintedGlassButton::TintedGlassButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(glassFont());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    Palette::repaintOnAppearanceChange(this);
}

// Pressed is tested before hovering, since the pointer is normally over the button while it is
// held down.
double TintedGlassButton::fillOpacity() const
{
    if (isDown())
        return 0.22;
    return isHovering_ ? 0.20 : 0.16;
}

// A text 50 wide is raised to 80 and gives a width of 80 + 36 = 116, while one 100 wide gives 136.
// The height is the font's height plus 18.
QSize TintedGlassButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The label is at least 80 wide, its text centred in it.
    const int label = std::max(80, metrics.horizontalAdvance(text()));
    return {int(label + 2 * horizontalPadding), int(metrics.height() + 2 * verticalPadding)};
}

void TintedGlassButton::paintEvent(QPaintEvent *)
{
    const QColor tint = Color::primaryButton();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre and back makes the pressed button shrink evenly; scaling
    // alone would pull it towards the top left corner. The transform stays in force, so the text
    // shrinks with the capsule.
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);
    // The inset is half the 0.5 border, so the stroke stays inside the widget and isn't cut at its
    // edge.
    const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const double radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    painter.fillPath(shape, Palette::withOpacity(tint, fillOpacity()));
    QPen border(Palette::withOpacity(tint, 0.35), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(border);
    painter.drawPath(shape);
    painter.setPen(tint);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void TintedGlassButton::enterEvent(QEnterEvent *event)
{
    isHovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TintedGlassButton::leaveEvent(QEvent *event)
{
    isHovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Only the capsule takes clicks, not the corners of the rectangle around it. The full unscaled
// shape is tested, so the drawn shrinking while pressed can't move the edge away from the pointer.
bool TintedGlassButton::hitButton(const QPoint &position) const
{
    QPainterPath shape;
    const double radius = height() / 2.0;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    return shape.contains(position);
}

AccountSettingsView::AccountSettingsView(WorkOSAuthService *authService, std::shared_ptr<AnalyticsService> analytics,
                                         QWidget *parent)
    : QWidget(parent), authService_(authService ? authService : &WorkOSAuthService::shared()),
      analytics_(analytics ? std::move(analytics) : AnalyticsService::shared()), layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("AccountSettingsView"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // The list compiles only while all three signals share one signature.
    for (auto signal : {&WorkOSAuthService::currentUserChanged, &WorkOSAuthService::authErrorChanged,
                        &WorkOSAuthService::isLoadingChanged}) {
        // Connected before comeForwardAfterBrowser, and slots run in the order of connection, so
        // the new page is in place when the window is raised.
        connect(authService_, signal, this, &AccountSettingsView::rebuild);
        connect(authService_, signal, this, &AccountSettingsView::comeForwardAfterBrowser);
    }
    // The red texts and the button tint are the appearance's own.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { rebuild(); });
    rebuild();
}

// Nothing kept in the page's widgets, such as focus or scroll position, survives this call;
// whatever must last belongs in the service or in this class.
void AccountSettingsView::rebuild()
{
    // The layout left may hold the button whose click led here: it goes once that returns.
    if (content_) {
        // deleteLater() leaves the old page in the layout until the event loop runs again. Hidden,
        // it takes no space beside the new one.
        content_->hide();
        content_->deleteLater();
    }
    content_ = authService_->isAuthenticated() ? loggedInView() : loggedOutView();
    layout_->addWidget(content_);
    // Shown now, not at the next turn of the event loop, so the swap is never seen half done.
    content_->show();
}

QWidget *AccountSettingsView::loggedOutView()
{
    auto *stack = new QWidget;
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(32, 48, 32, 32);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    const QIcon appIcon = QApplication::windowIcon();
    auto *icon = new QLabel(stack);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setFixedSize(96, 96);
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(QSize(96, 96), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addSpacing(8);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto *heading = new QLabel(tr("Get Started"), stack);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(TextStyles::systemFont(22, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading, 0, Qt::AlignHCenter);

    // Read once, so the two buttons and the spinner agree. They need no later update, because a
    // change of the loading state rebuilds the page.
    const bool loading = authService_->isLoading();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *signUp = new TintedGlassButton(tr("Sign Up"), stack);
    signUp->setObjectName(QStringLiteral("signUp"));
    signUp->setEnabled(!loading);
    connect(signUp, &QAbstractButton::clicked, this, [this] { startLogin(true); });
    auto *logIn = new QPushButton(tr("Log In"), stack);
    logIn->setObjectName(QStringLiteral("logIn"));
    logIn->setFlat(true);
    logIn->setCursor(Qt::PointingHandCursor);
    logIn->setMinimumHeight(28);
    logIn->setEnabled(!loading);
    connect(logIn, &QAbstractButton::clicked, this, [this] { startLogin(false); });
    buttons->addWidget(signUp, 0, Qt::AlignVCenter);
    buttons->addWidget(logIn, 0, Qt::AlignVCenter);
    column->addSpacing(4 - 0);
    column->addLayout(buttons);
    // Works only after addLayout(), since the alignment is set on an item the column already
    // holds.
    column->setAlignment(buttons, Qt::AlignHCenter);

    if (loading) {
        auto *busy = new ProgressSpinner(16, stack);
        busy->setObjectName(QStringLiteral("busyIndicator"));
        busy->setFixedSize(16, 16);
        column->addSpacing(4);
        column->addWidget(busy, 0, Qt::AlignHCenter);
    }
    if (const auto &error = authService_->authError()) {
        auto *text = new QLabel(*error, stack);
        text->setObjectName(QStringLiteral("authError"));
        // Keeps an error text that contains markup characters from being rendered as rich text.
        text->setTextFormat(Qt::PlainText);
        text->setFont(TextStyles::systemFont(12));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        // As wide as the text up to 360, then as high as its lines need: a centred wrapping
        // label would otherwise be squeezed to its narrowest and cut.
        const int width = std::min(360, text->fontMetrics().horizontalAdvance(*error) + 4);
        // A text 200 wide gets 204 and stays on one line; one 900 wide gets 360 and wraps. Both
        // measurements depend on the font, so it has to be set before them.
        text->setFixedWidth(width);
        text->setMinimumHeight(text->heightForWidth(width));
        Palette::setWidgetColor(text, {QPalette::WindowText}, NamedColor::systemRed);
        column->addWidget(text, 0, Qt::AlignHCenter);
    }
    return scrollingArea(stack);
}

QWidget *AccountSettingsView::loggedInView()
{
    const auto &user = authService_->currentUser();
    auto *stack = new QWidget;
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    // Without a user the page stays empty, and the code below can rely on user being set.
    if (!user)
        return scrollingArea(stack);

    auto *form = new SettingsForm(stack);
    auto *email = new QLabel(user->email);
    email->setObjectName(QStringLiteral("email"));
    email->setTextFormat(Qt::PlainText);
    email->setForegroundRole(QPalette::PlaceholderText);
    form->addSection()->addLabeledRow(tr("Email"), email);
    // The returned area already scrolls the page as a whole, so the form doesn't scroll inside it.
    form->setScrollingEnabled(false);
    column->addWidget(form);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 20, 20);
    auto *signOut = new QPushButton(tr("Sign Out..."), stack);
    signOut->setObjectName(QStringLiteral("signOut"));
    signOut->setMinimumHeight(28);
    Palette::setWidgetColor(signOut, {QPalette::ButtonText}, NamedColor::systemRed);
    connect(signOut, &QAbstractButton::clicked, this, [this] { authService_->logout(); });
    row->addWidget(signOut);
    row->addStretch(1);
    column->addLayout(row);
    return scrollingArea(stack);
}

// The flag is set before login() is called, so a signal sent during that call already finds it.
void AccountSettingsView::startLogin(bool signUp)
{
    analytics_->trackAuthLoginStarted(signUp ? QStringLiteral("sign_up") : QStringLiteral("log_in"),
                                      QStringLiteral("account_pane"));
    awaitingBrowser_ = true;
    authService_->login(signUp);
}

// Runs on every service signal but passes only when a sign-in started here has stopped loading and
// left a user or an error. Clearing the flag at that point keeps further signals for the same
// result from raising the window again.
void AccountSettingsView::comeForwardAfterBrowser()
{
    if (!awaitingBrowser_ || authService_->isLoading() || !(authService_->isAuthenticated() || authService_->authError()))
        return;
    awaitingBrowser_ = false;
    QWidget *owner = window();
    // A window closed or hidden in the meantime is left that way; the flag is already used up.
    if (!owner->isVisible())
        return;
    owner->raise();
    owner->activateWindow();
}

} // namespace vorn
