/*
 * Turns the growing list of parts of a streamed reply into a vertical stack of widgets. Each
 * update regroups the whole list into sections and compares them by position with the entries
 * already shown, so matching widgets keep their state and the rest are rebuilt. An entry's kind
 * also tells its widget's class: text means MarkdownContentView, the other two mean
 * ThinkingBlockView, and the casts here rely on that. The placeholder and the entries are never
 * shown together.
 */
#include "Views/Notebook/Agent/StreamingPartsView.h"

#include "Views/Notebook/Agent/AgentAnimations.h"
#include "Views/Agent/Markdown/MarkdownContentView.h"
#include "Views/Agent/Markdown/ThinkingBlockView.h"

#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

using Type = StreamingPartsView::Section::Type;

StreamingPartsView::StreamingPartsView(QWidget *parent) : QWidget(parent), stack_(new QVBoxLayout(this))
{
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);
}

QList<StreamingPartsView::Section> StreamingPartsView::segmentParts(const StreamingParts &parts)
{
    // Thinking, call 1, call 2, text, call 3 gives three sections: thinking with both calls, text,
    // and a tool group with call 3. Thinking that follows a tool call opens a new section.
    QList<Section> sections;
    for (const StreamingPart &part : parts) {
        // Fetched anew for each part, since an append may move the sections and leave an older
        // pointer dangling.
        Section *last = sections.isEmpty() ? nullptr : &sections.last();
        if (part.asThinking()) {
            const bool lastHoldsToolCall =
                last && std::any_of(last->parts.cbegin(), last->parts.cend(), [](const StreamingPart &p) { return p.asToolCall(); });
            if (last && last->kind.type == Type::thinking && !lastHoldsToolCall)
                last->parts = {part};
            else
                sections.append({{Type::thinking}, {part}});
        } else if (part.asText()) {
            if (last && last->kind.type == Type::text)
                last->parts = {part};
            else
                sections.append({{Type::text}, {part}});
        } else if (const auto *call = part.asToolCall()) {
            // A call joins a preceding thinking or tool section whatever its own round is, so a
            // group's round is that of its first call.
            if (last && last->kind.type != Type::text)
                last->parts.append(part);
            else
                sections.append({{Type::toolGroup, call->round}, {part}});
        }
    }
    return sections;
}

void StreamingPartsView::updateParts(const StreamingParts &parts)
{
    if (parts.isEmpty()) {
        removeAll();
        return;
    }
    removePlaceholder();
    const QList<Section> sections = segmentParts(parts);
    for (qsizetype index = 0; index < sections.size(); ++index) {
        const Section &section = sections[index];
        // If thinking and text are shown and the new sections are thinking and a tool group, the
        // first is updated, the text view is deleted and a block is made in its place.
        if (index < entries_.size() && entries_[index].kind == section.kind) {
            updateEntry(entries_[index], section);
            continue;
        }
        // Dropping the whole tail makes the entry count equal to index, so appending to the stack
        // and to entries_ keeps both in section order.
        while (entries_.size() > index)
            removeLastEntry();
        QWidget *view = makeEntryView(section);
        stack_->addWidget(view);
        if (index > 0)
            AgentAnimations::fadeAndSlideIn(view, 6, 250);
        entries_.append({section.kind, view});
    }
    while (entries_.size() > sections.size())
        removeLastEntry();
    // Must follow the removals, because it judges by the last entry.
    updateThinkingStreamState();
    updateGeometry();
}

void StreamingPartsView::addToolCalls(ThinkingBlockView &block, const Section &section)
{
    for (const StreamingPart &part : section.parts) {
        const auto *call = part.asToolCall();
        if (!call)
            continue;
        // Each update passes the section's full list of calls, so known ids must not be added
        // again. A known call is touched only once it is complete.
        if (block.containsToolCall(call->id)) {
            if (call->isComplete)
                block.markToolCallComplete(call->id, call->displayText);
        } else {
            block.addToolCall(call->id, call->name, call->displayText, call->isComplete);
        }
    }
}

// Null for a tool group without thinking. The pointer leads into the section and must not outlive
// it.
static const QString *firstThinking(const StreamingPartsView::Section &section)
{
    for (const StreamingPart &part : section.parts)
        if (const auto *thinking = part.asThinking())
            return &thinking->text;
    return nullptr;
}

QWidget *StreamingPartsView::makeEntryView(const Section &section)
{
    if (section.kind.type == Type::text) {
        auto *view = new MarkdownContentView(this);
        view->update(section.parts.constFirst().asText()->text);
        return view;
    }
    const QString *text = firstThinking(section);
    auto *block = new ThinkingBlockView(text ? *text : QString(), std::nullopt, this);
    addToolCalls(*block, section);
    return block;
}

void StreamingPartsView::updateEntry(Entry &entry, const Section &section)
{
    if (section.kind.type == Type::text) {
        static_cast<MarkdownContentView *>(entry.view)->update(section.parts.constFirst().asText()->text);
        return;
    }
    auto *block = static_cast<ThinkingBlockView *>(entry.view);
    if (const QString *text = firstThinking(section))
        block->update(*text);
    addToolCalls(*block, section);
}

void StreamingPartsView::updateThinkingStreamState()
{
    ThinkingBlockView *candidate = nullptr;
    // Only a trailing block can be streaming; once text follows it, there is no candidate and the
    // former block is finished.
    if (!entries_.isEmpty() && entries_.last().kind.type != Type::text)
        candidate = static_cast<ThinkingBlockView *>(entries_.last().view);
    if (candidate) {
        if (activeThinkingView_ != candidate) {
            // The guarded pointer is null if the former block was deleted during the update, so
            // finishAll is not called on it.
            if (activeThinkingView_)
                activeThinkingView_->finishAll();
            activeThinkingView_ = candidate;
        }
        candidate->setActivelyStreaming(true);
    } else {
        if (activeThinkingView_)
            activeThinkingView_->finishAll();
        activeThinkingView_.clear();
    }
}

void StreamingPartsView::showPlaceholder()
{
    if (placeholder_)
        return;
    // Goes before the placeholder is created, since removeAll would delete it too.
    removeAll();
    placeholder_ = new ThinkingBlockView(QString(), std::nullopt, this);
    stack_->addWidget(placeholder_);
}

QList<QWidget *> StreamingPartsView::entryViews() const
{
    QList<QWidget *> views;
    for (const Entry &entry : entries_)
        views.append(entry.view);
    return views;
}

MarkdownContentView *StreamingPartsView::soleTextView() const
{
    if (placeholder_ || entries_.size() != 1 || entries_.constFirst().kind.type != Section::Type::text)
        return nullptr;
    return static_cast<MarkdownContentView *>(entries_.constFirst().view);
}

void StreamingPartsView::removeLastEntry()
{
    // Deleted at once, not later; the caller must make sure that an entry exists.
    QWidget *view = entries_.takeLast().view;
    stack_->removeWidget(view);
    delete view;
}

void StreamingPartsView::removePlaceholder()
{
    if (!placeholder_)
        return;
    stack_->removeWidget(placeholder_);
    delete placeholder_;
    placeholder_ = nullptr;
}

void StreamingPartsView::removeAll()
{
    removePlaceholder();
    activeThinkingView_.clear();
    while (!entries_.isEmpty())
        removeLastEntry();
}

} // namespace vorn
