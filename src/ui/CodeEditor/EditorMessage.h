#pragma once

#include <QColor>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace vorn {

// One diagnostic or note shown in the editor. The same id means the same message.
struct EditorMessage {
    enum class Category { live, error, hole, warning, informational }; // in display order

    QUuid id = QUuid::createUuid();
    Category category = Category::error;
    int length = 0;
    QString summary;
    std::optional<QString> description; // rich text; shown as plain text
    std::optional<int> telescope;       // lines below the message's line that it also covers

    friend bool operator==(const EditorMessage &a, const EditorMessage &b) { return a.id == b.id; }

    // One group per category that occurs, in category order, each keeping the given order.
    static std::vector<std::pair<Category, std::vector<EditorMessage>>> grouped(const std::vector<EditorMessage> &messages)
    {
        std::map<Category, std::vector<EditorMessage>> groups;
        for (const EditorMessage &message : messages)
            groups[message.category].push_back(message);
        return {groups.begin(), groups.end()};
    }
};

// Zero-based line and column.
struct TextLocation {
    int line = 0;
    int column = 0;
    friend bool operator==(TextLocation, TextLocation) = default;
};

struct LocatedMessage {
    TextLocation location;
    EditorMessage entity;
    friend bool operator==(const LocatedMessage &a, const LocatedMessage &b)
    {
        return a.location == b.location && a.entity == b.entity;
    }
};

} // namespace vorn
