#pragma once

#include "CodeEditor/EditorMessage.h"
#include "Shared/Symbol.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace vorn {

// A category's colour and icon.
struct MessageLook {
    QColor colour;
    std::optional<Symbol> icon;
};
using MessageTheme = std::function<MessageLook(EditorMessage::Category)>;
MessageLook defaultMessageTheme(EditorMessage::Category category);

struct MessageGeometry {
    double lineWidth = 100;   // the widest the strip may be
    double lineHeight = 15;   // the strip's height
    double popupWidth = 300;  // the widest the popup may be
    double popupOffset = 16;  // the popup's distance below the container's top
    friend bool operator==(const MessageGeometry &, const MessageGeometry &) = default;
};

// The collapsed form: count, one icon per category, the leading message's summary.
class MessageInlineView : public QWidget {
public:
    MessageInlineView(std::vector<EditorMessage> messages, MessageTheme theme, QColor background, QWidget *parent);
    void setInvalidated(bool invalidated) { invalidated_ = invalidated; update(); }
    // The tint: the first category's colour, grey once the line was edited.
    QColor tint() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::vector<EditorMessage> messages_;
    MessageTheme theme_;
    QColor background_;
    bool invalidated_ = false;
};

// The expanded form: one row per category with every message's summary and description.
class MessagePopupView : public QWidget {
public:
    MessagePopupView(const std::vector<EditorMessage> &messages, const MessageTheme &theme, bool invalidated, QWidget *parent);
};

// What the code view places at a line's right end: the strip, or the popup while expanded.
class MessageContainerView : public QWidget {
public:
    MessageContainerView(std::vector<EditorMessage> messages, MessageTheme theme, QColor background,
                         MessageGeometry geometry, double fontSize, QWidget *parent);

    const MessageGeometry &geometry() const { return geometry_; }
    void setGeometry(const MessageGeometry &geometry);
    bool invalidated() const { return invalidated_; }
    void setInvalidated(bool invalidated);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    MessageInlineView *inlineView() const { return inline_; }
    MessagePopupView *popupView() const { return popup_; }
    const std::vector<EditorMessage> &messages() const { return messages_; }
    double fontSize() const { return fontSize_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateLayout();

    std::vector<EditorMessage> messages_;
    MessageTheme theme_;
    QColor background_;
    MessageGeometry geometry_;
    double fontSize_;
    bool invalidated_ = false;
    bool expanded_ = false;
    MessageInlineView *inline_;
    MessagePopupView *popup_ = nullptr;
};

} // namespace vorn
