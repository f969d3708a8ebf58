#include "Views/Notebook/SingleValue/SingleValueDisplayView.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Shared/TruncatingLineEdit.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Notebook/Shared/FormattedValue.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

namespace {

constexpr int stackInset = 16;
constexpr int labelWidth = 200;
constexpr int valueSize = 48;
// Below this a number no longer reads at a glance; a longer one is elided after its sign and
// leading digits.
constexpr int smallestValueSize = 10;

QFont valueFont(int size = valueSize)
{
    // No rounded system design on this platform: the plain bold system font.
    return TextStyles::systemFont(size, QFont::Bold);
}

int textWidth(const QFont &font, const QString &text)
{
    // As the label measures itself.
    return QFontMetrics(font).boundingRect(QRect(), Qt::AlignCenter | Qt::TextSingleLine, text).width();
}

} // namespace

SingleValueDisplayView::SingleValueDisplayView(std::shared_ptr<SingleValueBlockViewModel> viewModel, std::optional<QString> fallbackLabel,
                                               bool isLabelEditable, QWidget *parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), fallbackLabel_(std::move(fallbackLabel)), isLabelEditable_(isLabelEditable)
{
    setObjectName(QStringLiteral("SingleValueDisplayView"));
    // The stack sits 4 below the centre and keeps 16 from every edge.
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(stackInset, stackInset + 8, stackInset, stackInset);
    // The stack spans the width, so that a message wraps only where the card is narrow and
    // takes the height of its lines.
    auto *holder = new QWidget(this);
    outer->addWidget(holder, 0, 0, Qt::AlignVCenter);
    stack_ = new QVBoxLayout(holder);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);

    spinner_ = new ProgressSpinner(16, holder);
    spinner_->setObjectName(QStringLiteral("spinner"));
    errorLabel_ = new QLabel(holder);
    errorLabel_->setObjectName(QStringLiteral("errorLabel"));
    errorLabel_->setFont(TextStyles::systemFont(12));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    valueLabel_ = new QLabel(holder);
    valueLabel_->setObjectName(QStringLiteral("valueLabel"));
    valueLabel_->setFont(valueFont());
    valueLabel_->setAlignment(Qt::AlignCenter);
    valueLabel_->setWordWrap(false);
    // The number's size follows the view's width (see the fit), so its width at 48 must not hold
    // the view wider.
    valueLabel_->setMinimumWidth(1);
    labelField_ = new TruncatingLineEdit(holder);
    labelField_->setObjectName(QStringLiteral("labelField"));
    labelField_->setPlaceholderText(QStringLiteral("Add label"));
    labelField_->setFont(TextStyles::systemFont(13));
    labelField_->setAlignment(Qt::AlignCenter);
    labelField_->setFrame(false);
    // 200 wide, or the card's width where it is narrower (centred, with no alignment of its own
    // in the stack): a longer label is cut with "…" rather than running past the card's edge.
    labelField_->setMinimumWidth(1);
    labelField_->setMaximumWidth(labelWidth);
    labelField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    labelField_->setReadOnly(!isLabelEditable_);
    if (!isLabelEditable_)
        labelField_->setFocusPolicy(Qt::NoFocus);
    stack_->addWidget(spinner_, 0, Qt::AlignHCenter);
    stack_->addWidget(errorLabel_);
    stack_->addWidget(valueLabel_, 0, Qt::AlignHCenter);
    stack_->addWidget(labelField_);

    // Every keystroke is stored; the field is never rewritten under the caret (see the sync).
    connect(labelField_, &QLineEdit::textEdited, this, [this](const QString &text) { viewModel_->setLabel(text); });
    connect(labelField_, &QLineEdit::editingFinished, this, [this] {
        if (isLabelEditable_)
            viewModel_->setLabel(labelField_->text());
    });

    auto *model = viewModel_.get();
    for (auto signal : {&SingleValueBlockViewModel::isLoadingSingleValueChanged, &SingleValueBlockViewModel::singleValueErrorChanged,
                        &SingleValueBlockViewModel::connectionErrorChanged, &SingleValueBlockViewModel::singleValueResultChanged, &SingleValueBlockViewModel::configChanged})
        connect(model, signal, this, &SingleValueDisplayView::scheduleUpdate);
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { applyColors(); });
    applyColors();
    updateContent();
}

SingleValueDisplayView::~SingleValueDisplayView()
{
    // The field's focus-out while the window goes would store the label through this view's
    // members after they are gone; every keystroke is stored already.
    labelField_->disconnect(this);
}

void SingleValueDisplayView::applyColors()
{
    const Palette &palette = Palette::shared();
    const auto paint = [](QWidget *widget, QPalette::ColorRole role, const QColor &color) {
        QPalette p = widget->palette();
        p.setColor(role, color);
        widget->setPalette(p);
    };
    paint(errorLabel_, QPalette::WindowText, palette.color(NamedColor::secondaryLabel));
    paint(valueLabel_, QPalette::WindowText, palette.color(NamedColor::label));
    QPalette field = labelField_->palette();
    field.setColor(QPalette::Text, palette.color(NamedColor::secondaryLabel));
    field.setColor(QPalette::PlaceholderText, palette.color(NamedColor::tertiaryLabel));
    field.setColor(QPalette::Base, Qt::transparent);
    labelField_->setPalette(field);
}

void SingleValueDisplayView::scheduleUpdate()
{
    if (updateScheduled_)
        return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        updateScheduled_ = false;
        updateContent();
    });
}

void SingleValueDisplayView::updateContent()
{
    if (viewModel_->isLoadingSingleValue()) {
        spinner_->show();
        errorLabel_->hide();
        valueLabel_->hide();
        labelField_->hide();
        return;
    }
    spinner_->hide();
    // A failed source choice is the block's to tell, as a failed read is.
    const std::optional<QString> &error =
        viewModel_->singleValueError() ? viewModel_->singleValueError() : viewModel_->connectionError();
    if (error) {
        errorLabel_->setText(*error);
        errorLabel_->show();
        valueLabel_->hide();
        labelField_->hide();
        return;
    }
    errorLabel_->hide();
    if (const std::optional<double> &value = viewModel_->singleValueResult()) {
        valueText_ = abbreviatedString(*value);
        fitValueText();
        valueLabel_->show();
        labelField_->show();
        syncLabelFromConfigOrFallback();
        return;
    }
    valueLabel_->hide();
    labelField_->hide();
}

void SingleValueDisplayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitValueText();
}

void SingleValueDisplayView::fitValueText()
{
    // 48 whenever the number fits the view's width; a narrower view steps the size down, so that
    // a long or negative number is never cut at both ends and never loses its sign.
    const int available = std::max(0, width() - 2 * stackInset);
    const auto fits = [&](int size) { return textWidth(valueFont(size), valueText_) <= available; };
    int size = valueSize;
    if (!fits(size)) {
        // A text's width follows its size closely: start where 48's width says it fits, then
        // settle on the largest size that does, rather than measuring every size down from 48.
        const int wide = std::max(1, textWidth(valueFont(valueSize), valueText_));
        size = std::clamp(int(qint64(valueSize) * available / wide), smallestValueSize, valueSize - 1);
        while (size < valueSize - 1 && fits(size + 1))
            ++size;
        while (size > smallestValueSize && !fits(size))
            --size;
    }
    const QFont font = valueFont(size);
    valueLabel_->setFont(font);
    valueLabel_->setText(textWidth(font, valueText_) > available
                             ? QFontMetrics(font).elidedText(valueText_, Qt::ElideRight, available)
                             : valueText_);
}

void SingleValueDisplayView::updateFallbackLabel(std::optional<QString> fallbackLabel)
{
    fallbackLabel_ = std::move(fallbackLabel);
    syncLabelFromConfigOrFallback();
}

void SingleValueDisplayView::syncLabelFromConfigOrFallback()
{
    const std::optional<SingleValueBlockConfig> config = viewModel_->config();
    QString wanted;
    if (config && config->label && !config->label->isEmpty())
        wanted = *config->label;
    else if (fallbackLabel_)
        wanted = *fallbackLabel_;
    if (labelField_->text() != wanted)
        labelField_->setText(wanted);
}

} // namespace vorn
