#pragma once

#include "Models/StreamingPart.h"
#include "Views/Agent/Markdown/ThinkingBlockView.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vorn {

class MarkdownContentView;


// The live view of a reply being streamed: the parts grouped into reasoning blocks, answer text
// and tool groups. Sections already shown are updated in place; views are made only from the
// first section whose kind differs from what is shown. Only the last block, when the reply ends
// in reasoning or tool calls, streams; every earlier one is finished.
class StreamingPartsView final : public QWidget {
    Q_OBJECT
public:
    struct Section {
        enum class Type { toolGroup, thinking, text };
        struct Kind {
            Type type;
            int round = 0; // tool groups only
            friend bool operator==(const Kind &, const Kind &) = default;
        };
        Kind kind;
        StreamingParts parts;
    };

    explicit StreamingPartsView(QWidget *parent = nullptr);

    static QList<Section> segmentParts(const StreamingParts &parts);

    void updateParts(const StreamingParts &parts);
    void showPlaceholder();

    // The shown section views in order (thinking blocks and text views).
    QList<QWidget *> entryViews() const;
    ThinkingBlockView *placeholder() const { return placeholder_; }
    // The view of the reply's answer text when that is all this view shows; otherwise null.
    MarkdownContentView *soleTextView() const;
    ThinkingBlockView *activeThinkingView() const { return activeThinkingView_; }

private:
    struct Entry {
        Section::Kind kind;
        QWidget *view;
    };

    QWidget *makeEntryView(const Section &section);
    void updateEntry(Entry &entry, const Section &section);
    static void addToolCalls(ThinkingBlockView &block, const Section &section);
    void updateThinkingStreamState();
    void removeLastEntry();
    void removePlaceholder();
    void removeAll();

    QVBoxLayout *stack_;
    QList<Entry> entries_;
    QPointer<ThinkingBlockView> activeThinkingView_;
    ThinkingBlockView *placeholder_ = nullptr;
};

} // namespace vorn
