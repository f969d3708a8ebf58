/*
 * Keeps a set of objects in step with rows of a SQLite store. insert, remove and markChanged only
 * add to three pending lists; save writes those lists in one transaction and empties them after
 * the commit. Fetches and counts query the stored rows and then correct the result with the
 * pending lists, so compareValues and matches have to judge values in memory as the generated SQL
 * judges them in the file. Database work runs while holding connections_->use(), which keeps the
 * store's connections from being closed and reopened underneath it.
 */
#include "Platform/ModelContext.h"

#include "Database/UnicodeText.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelSchema.h"
#include "Platform/StoreDatabase.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcStore, "doc.vorn.Store")

// SQLite's order: absent first, numbers by value, texts by code point (UTF-8 bytes).
int compareValues(const StoreValue &a, const StoreValue &b)
{
    // Ranks the kinds of value before the values: absent, then numbers, then texts. A result of 0
    // means neither side comes first, and the caller falls through to its next key.
    const bool aNull = std::holds_alternative<std::monostate>(a);
    const bool bNull = std::holds_alternative<std::monostate>(b);
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const auto *aText = std::get_if<QString>(&a);
    const auto *bText = std::get_if<QString>(&b);
    if (aText || bText) {
        if (!aText)
            return -1;
        if (!bText)
            return 1;
        // Code point order differs from comparing UTF-16 units: U+1F600 is stored as a pair
        // starting with D83D, which is below FF5E as a unit, yet it must sort after U+FF5E here as
        // it does in SQLite.
        if (UnicodeText::codePointLess(*aText, *bText))
            return -1;
        return UnicodeText::codePointLess(*bText, *aText) ? 1 : 0;
    }
    const auto number = [](const StoreValue &v) {
        if (const auto *i = std::get_if<qint64>(&v))
            return double(*i);
        return std::get<double>(v);
    };
    // Two integers are compared as integers because double is exact only up to 2^53:
    // 9007199254740992 and 9007199254740993 would become the same double and count as equal.
    if (std::holds_alternative<qint64>(a) && std::holds_alternative<qint64>(b))
        return std::get<qint64>(a) < std::get<qint64>(b) ? -1 : (std::get<qint64>(b) < std::get<qint64>(a) ? 1 : 0);
    const double x = number(a), y = number(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

// A descriptor checked against the schema and turned into bound SQL.
struct CompiledFetch {
    QString where;
    QString orderBy;
    std::vector<StoreValue> bindings;
    // Holds one entry per predicate term, including the absence terms that bind nothing, so
    // matches can use the same position for the term and its field.
    std::vector<int> termFields;
    // Runs parallel to the descriptor's sortBy; the in-memory sort takes the field from here and
    // the direction from there.
    std::vector<int> sortFields;
};

// Resolves the names in the descriptor first, so an unknown field throws before any statement
// runs. Values go into bindings and never into the text; only quoted names that the schema knows
// are written into the SQL.
CompiledFetch compile(const ModelSchema &schema, const FetchDescriptor &descriptor)
{
    CompiledFetch compiled;
    const auto fieldOf = [&](const QString &name) {
        const int index = schema.fieldIndex(name);
        if (index < 0)
            throw StoreError(QStringLiteral("%1 has no field %2").arg(schema.name, name));
        return index;
    };
    QStringList conditions;
    for (const Predicate::Term &term : descriptor.predicate.terms()) {
        const int index = fieldOf(term.field);
        compiled.termFields.push_back(index);
        const QString column = quotedIdentifier(term.field);
        switch (term.kind) {
        case Predicate::Term::Kind::isAbsent:
            conditions << column + QStringLiteral(" IS NULL");
            break;
        case Predicate::Term::Kind::equal:
            compiled.bindings.push_back(term.value);
            // The parameter number is the count of bindings so far, not the position of the term.
            // An absence term followed by an equality gives ?1 for the equality. Callers bind
            // bindings[i] to parameter i + 1 and number their own parameters after these.
            conditions << QStringLiteral("%1 = ?%2").arg(column).arg(compiled.bindings.size());
            break;
        case Predicate::Term::Kind::lessThan:
            compiled.bindings.push_back(term.value);
            conditions << QStringLiteral("%1 < ?%2").arg(column).arg(compiled.bindings.size());
            break;
        }
    }
    if (!conditions.isEmpty())
        compiled.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Sorting by one field descending gives that column DESC followed by "_pk" DESC.
    QStringList order;
    for (const SortDescriptor &sort : descriptor.sortBy) {
        compiled.sortFields.push_back(fieldOf(sort.field));
        order << quotedIdentifier(sort.field) + (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    // Equal keys follow the order of insertion, in the direction of the last key: newest-first
    // listings put the entry made last first even when two share a timestamp. The table's
    // indexes end in the row, so this order is the index order.
    // Without a sort the order is left to SQLite, so that it may use any index for the predicate.
    if (!descriptor.sortBy.empty()) {
        order << (descriptor.sortBy.back().ascending ? QStringLiteral("\"_pk\" ASC") : QStringLiteral("\"_pk\" DESC"));
        compiled.orderBy = QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    return compiled;
}

// The in-memory twin of the WHERE clause, used for objects whose stored row is missing or out of
// date. A new kind of term has to be added both here and in compile, or pending and stored objects
// would be filtered differently.
bool matches(const ModelSchema &schema, const PersistentModel &model, const FetchDescriptor &descriptor,
             const CompiledFetch &compiled)
{
    const auto &terms = descriptor.predicate.terms();
    for (size_t i = 0; i < terms.size(); ++i) {
        const StoreValue value = schema.fields[size_t(compiled.termFields[i])].read(model);
        const bool absent = std::holds_alternative<std::monostate>(value);
        switch (terms[i].kind) {
        case Predicate::Term::Kind::isAbsent:
            if (!absent)
                return false;
            break;
        case Predicate::Term::Kind::equal:
            // In SQL a comparison with NULL is not true, so an absent value fails both equality
            // and less-than. Without this test an absent value would pass less-than, since
            // compareValues puts it first.
            if (absent || compareValues(value, terms[i].value) != 0)
                return false;
            break;
        case Predicate::Term::Kind::lessThan:
            if (absent || compareValues(value, terms[i].value) >= 0)
                return false;
            break;
        }
    }
    return true;
}

// The order of the fields is a contract: placeholders, bindings and result columns are matched to
// this list by position alone.
QString columnList(const ModelSchema &schema)
{
    QStringList columns;
    for (const ModelField &field : schema.fields)
        columns << quotedIdentifier(field.name);
    return columns.join(QStringLiteral(", "));
}

} // namespace

// The connection opens in the initializer list, so a failure to open throws before anything is
// registered with the shared connections.
ModelContext::ModelContext(ModelContainer &container)
    : container_(container), connections_(container.connections()),
      database_(std::make_unique<StoreDatabase>(container.path(), false))
{
    connections_->add(database_.get());
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] {
        // Autosave may have been switched off while the timer was running.
        if (autosaveEnabled_)
            retryFailedSave();
    });
    // The signal may come from another thread; with this as the receiver, Qt then queues the call
    // to the context's own thread.
    connect(&container_.changes(), &StoreChanges::saveRetryRequested, this, &ModelContext::retryFailedSave);
}

// Objects may outlive their context, so those still alive are detached from it. Pending changes
// are dropped, not saved. The connection leaves the shared list first, while database_ still
// exists, so no other context can reach it once it is destroyed.
ModelContext::~ModelContext()
{
    connections_->remove(database_.get());
    connections_->setSaveFailure(this, std::nullopt);
    const auto release = [this](PersistentModel &model) {
        if (model.context_ == this)
            model.context_ = nullptr;
    };
    for (auto &[schema, rows] : registered_) {
        for (const auto &weak : std::as_const(rows)) {
            if (auto model = weak.lock())
                release(*model);
        }
    }
    // Unsaved inserts have no row yet and so are not in registered_; they are found only through
    // the pending lists. An object met twice is harmless, as release acts only while it still
    // points here.
    for (auto *pending : {&inserted_, &changed_, &deleted_}) {
        for (auto &model : *pending)
            release(*model);
    }
}

void ModelContext::insert(const std::shared_ptr<PersistentModel> &model)
{
    if (model->context_ == this)
        return;
    if (model->context_)
        throw StoreError(QStringLiteral("The object already belongs to another model context"));
    model->context_ = this;
    // Temporary identifiers count down from -1. rowId_ stays 0 until a save commits, and that 0 is
    // what marks an object as unsaved elsewhere in this class.
    model->temporaryId_ = container_.nextTemporaryIdentifier();
    inserted_.push_back(model);
    scheduleAutosave();
}

void ModelContext::remove(PersistentModel &model)
{
    if (model.context_ != this || model.deleted_)
        return;
    // Without a row there is nothing to delete from the file, so the object leaves the insert list
    // and becomes free to be inserted again.
    if (model.rowId_ == 0) {
        std::erase_if(inserted_, [&](const auto &pending) { return pending.get() == &model; });
        model.context_ = nullptr;
        return;
    }
    model.deleted_ = true;
    // The list shares ownership, so the object and its row number last until the delete is written
    // even if the caller lets go.
    deleted_.push_back(model.shared_from_this());
    scheduleAutosave();
}

void ModelContext::markChanged(PersistentModel &model)
{
    // The flag keeps an object from being listed twice. Field values are read only when save runs,
    // so later edits to a listed object are written with the first. It is cleared after a commit,
    // not after a failed save.
    if (model.changePending_)
        return;
    model.changePending_ = true;
    changed_.push_back(model.shared_from_this());
    scheduleAutosave();
}

bool ModelContext::hasChanges() const
{
    return !inserted_.empty() || !changed_.empty() || !deleted_.empty();
}

// Gathers the changes of one event-loop turn into a single save: ten edits in a row post one call.
// Qt drops the posted call if the context is destroyed first.
void ModelContext::scheduleAutosave()
{
    if (!autosaveEnabled_ || autosaveScheduled_)
        return;
    autosaveScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before saving, so a change made while save runs, for instance by a receiver
            // of didSave, can post another call.
            autosaveScheduled_ = false;
            if (!autosaveEnabled_ || !hasChanges())
                return;
            // A failure must not escape into the event loop. save has already recorded it and
            // started the retry timer before it throws.
            try {
                save();
            } catch (const StoreError &error) {
                qCWarning(lcStore) << "Autosave failed:" << error.description();
            }
        },
        Qt::QueuedConnection);
}

// Reached from the timer and from the container's retry request. A context whose last save
// succeeded ignores both.
void ModelContext::retryFailedSave()
{
    if (!saveFailure_)
        return;
    try {
        save();
    } catch (const StoreError &) {
        // Still failing: saveFailure says why, and the next retry is scheduled.
    }
}

void ModelContext::save()
{
    // Pending work can vanish after a failure, for instance when the insert that failed is removed
    // again. The failure is then cleared, and a retry timer still running finds nothing to do.
    if (!hasChanges()) {
        setSaveFailure(std::nullopt);
        return;
    }
    try {
        // SQLite keeps a connection read-only for its life once it met the store unwritable.
        bool stale = saveFailure_.has_value();
        // The hold on the connections ends with this block, so it is not kept while reopen()
        // closes the connections of the store.
        if (!stale) {
            const auto use = connections_->use();
            stale = database_->isReadOnly();
        }
        if (stale)
            connections_->reopen();
        writeChanges();
    } catch (const StoreError &error) {
        setSaveFailure(error.description());
        if (autosaveEnabled_) {
            // The delay doubles with each failure up to the limit: 1000, 2000, 4000, 8000, 16000,
            // then 30000 ms from there on. A success sets it back to 1000.
            retryTimer_.start(retryDelayMs_);
            retryDelayMs_ = std::min(retryDelayMs_ * 2, longestRetryDelayMs);
        }
        throw;
    }
    retryTimer_.stop();
    retryDelayMs_ = firstRetryDelayMs;
    setSaveFailure(std::nullopt);
    // Sent last, when the pending lists are empty and the hold on the connections is released, so
    // receivers can fetch from this context and see the saved state.
    Q_EMIT container_.changes().didSave();
}

void ModelContext::setSaveFailure(std::optional<QString> failure)
{
    // A retry that fails with the same description sends no signal; only a new reason, or the end
    // of the failure, does.
    if (saveFailure_ == failure)
        return;
    saveFailure_ = std::move(failure);
    connections_->setSaveFailure(this, saveFailure_);
    Q_EMIT saveFailureChanged();
}

// Cached by the address of the schema, so a schema must stay in place and unchanged while contexts
// use it. The returned reference stays valid when other schemas are added, as an unordered_map
// does not move its elements.
const ModelContext::StatementTexts &ModelContext::statementTexts(const ModelSchema &schema)
{
    auto found = statementTexts_.find(&schema);
    if (found != statementTexts_.end())
        return found->second;
    const QString table = quotedIdentifier(schema.name);
    QStringList placeholders;
    QStringList assignments;
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        // SQLite numbers parameters from 1, so field i is ?(i + 1). With three fields the update
        // takes its row number as ?4. In the select "_pk" is column 0, which puts field i in
        // column i + 1.
        placeholders << QStringLiteral("?%1").arg(i + 1);
        assignments << QStringLiteral("%1 = ?%2").arg(quotedIdentifier(schema.fields[i].name)).arg(i + 1);
    }
    const QString columns = columnList(schema);
    StatementTexts texts{
        .insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, placeholders.join(QStringLiteral(", "))),
        .update = QStringLiteral("UPDATE %1 SET %2 WHERE \"_pk\" = ?%3")
                      .arg(table, assignments.join(QStringLiteral(", ")))
                      .arg(schema.fields.size() + 1),
        .remove = QStringLiteral("DELETE FROM %1 WHERE \"_pk\" = ?1").arg(table),
        .select = QStringLiteral("SELECT \"_pk\", %1 FROM %2").arg(columns, table),
    };
    return statementTexts_.emplace(&schema, std::move(texts)).first->second;
}

void ModelContext::writeChanges()
{
    // New row numbers are kept aside until the commit. Writing them into the objects at once would
    // leave them naming rows that do not exist after a rollback.
    std::vector<qint64> insertedRows;
    insertedRows.reserve(inserted_.size());
    const auto use = connections_->use();
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here and not
    // halfway through the changes.
    database_->execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const auto &model : inserted_) {
            const ModelSchema &schema = model->schema();
            auto statement = database_->prepare(statementTexts(schema).insert);
            for (size_t i = 0; i < schema.fields.size(); ++i)
                statement.bind(int(i) + 1, schema.fields[i].read(*model));
            statement.step();
            insertedRows.push_back(database_->lastInsertRowId());
        }
        for (const auto &model : changed_) {
            // An object changed and then removed is in both lists; its update would be wasted, as
            // its row is deleted below.
            if (model->deleted_)
                continue;
            const ModelSchema &schema = model->schema();
            auto statement = database_->prepare(statementTexts(schema).update);
            for (size_t i = 0; i < schema.fields.size(); ++i)
                statement.bind(int(i) + 1, schema.fields[i].read(*model));
            statement.bind(int(schema.fields.size()) + 1, model->rowId_);
            statement.step();
        }
        for (const auto &model : deleted_) {
            auto statement = database_->prepare(statementTexts(model->schema()).remove);
            statement.bind(1, model->rowId_);
            statement.step();
        }
        database_->execute(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            database_->execute(QStringLiteral("ROLLBACK"));
        } catch (const StoreError &) {
            // The transaction is already gone (SQLite rolls back some failures itself).
        }
        // Rethrows the original failure, not that of the rollback. The pending lists and flags are
        // untouched at this point, so the next save writes the same changes again.
        throw;
    }

    // From here on the data is committed, and the objects are brought in line with it.
    // insertedRows[i] belongs to inserted_[i], since both were filled in the same order.
    for (size_t i = 0; i < inserted_.size(); ++i) {
        PersistentModel &model = *inserted_[i];
        model.rowId_ = insertedRows[i];
        registered_[&model.schema()].insert(model.rowId_, inserted_[i]);
    }
    for (const auto &model : changed_)
        model->changePending_ = false;
    for (const auto &model : deleted_)
        registered_[&model->schema()].remove(model->rowId_);
    inserted_.clear();
    changed_.clear();
    deleted_.clear();
}

// Takes one of three routes. With nothing pending for this model that matters, SQLite applies
// order, offset and limit. With only rows to leave out, the ordered rows are streamed past them.
// With pending matches, the stored rows are loaded, merged with these, sorted and cut in memory.
std::vector<std::shared_ptr<PersistentModel>> ModelContext::fetchModels(const ModelSchema &schema,
                                                                       const FetchDescriptor &descriptor)
{
    const CompiledFetch compiled = compile(schema, descriptor);
    const qint64 offset = std::max<qint64>(0, descriptor.offset.value_or(0));
    // SQLite reads a negative LIMIT as no limit, and the routes below treat it the same way.
    const qint64 limit = descriptor.limit.value_or(-1);

    // Pending objects are judged by their values in memory; their stored rows are skipped.
    std::vector<std::shared_ptr<PersistentModel>> candidates;
    QSet<qint64> excluded;
    for (const auto &model : inserted_) {
        if (&model->schema() == &schema && matches(schema, *model, descriptor, compiled))
            candidates.push_back(model);
    }
    for (const auto &model : changed_) {
        if (&model->schema() != &schema)
            continue;
        // Excluded even if the object no longer matches, because its stored row still might. If
        // row 7 holds 1, memory holds 2 and the predicate asks for 1, the row would otherwise be
        // returned wrongly.
        excluded.insert(model->rowId_);
        if (!model->deleted_ && matches(schema, *model, descriptor, compiled))
            candidates.push_back(model);
    }
    for (const auto &model : deleted_) {
        if (&model->schema() == &schema)
            excluded.insert(model->rowId_);
    }

    QString sql = statementTexts(schema).select + compiled.where + compiled.orderBy;
    const bool plain = candidates.empty() && excluded.isEmpty();
    const auto use = connections_->use();
    if (plain)
        sql += QStringLiteral(" LIMIT ?%1 OFFSET ?%2").arg(compiled.bindings.size() + 1).arg(compiled.bindings.size() + 2);
    auto statement = database_->prepare(sql);
    for (size_t i = 0; i < compiled.bindings.size(); ++i)
        statement.bind(int(i) + 1, compiled.bindings[i]);
    if (plain) {
        statement.bind(int(compiled.bindings.size()) + 1, limit);
        statement.bind(int(compiled.bindings.size()) + 2, offset);
    }

    auto &rows = registered_[&schema];
    // Turns the statement's current row into an object, reusing the registered one if it is still
    // held, so that a row has a single object in this context.
    const auto materialize = [&]() -> std::shared_ptr<PersistentModel> {
        const qint64 rowId = statement.columnInt64(0);
        const auto load = [&](PersistentModel &model) {
            for (size_t i = 0; i < schema.fields.size(); ++i) {
                const ModelField &field = schema.fields[i];
                const StoreValue value = statement.column(int(i) + 1, field.columnType);
                if (!field.isOptional && std::holds_alternative<std::monostate>(value))
                    throw StoreError(QStringLiteral("%1.%2 is absent in a stored row").arg(schema.name, field.name));
                field.load(model, value);
            }
        };
        if (auto existing = rows.value(rowId).lock()) {
            // Its row is read only when it has no pending change here (changed objects are
            // judged in memory): what the row holds now may be another context's save.
            load(*existing);
            return existing;
        }
        auto model = schema.makeEmpty();
        // Loaded before it is registered: if a value does not decode, the new object is dropped
        // and leaves no entry behind.
        load(*model);
        model->rowId_ = rowId;
        model->context_ = this;
        rows.insert(rowId, model);
        // Entries of objects nobody holds any more are dropped now and then.
        if (++registrationsSincePrune_ >= 4096) {
            registrationsSincePrune_ = 0;
            // Sweeps the entries of all models, not just this one. The new object's entry survives
            // because model still holds it.
            for (auto &[_, registered] : registered_)
                registered.removeIf([](const auto &entry) { return entry.value().expired(); });
        }
        return model;
    };

    std::vector<std::shared_ptr<PersistentModel>> result;
    if (plain) {
        while (statement.step())
            result.push_back(materialize());
        return result;
    }
    if (candidates.empty()) {
        // Only deletions or changes of rows that no longer match: stream past them.
        qint64 skipped = 0;
        // The limit is tested before stepping, so a limit of 0 reads no row. With rows 1 to 5, row
        // 2 excluded, offset 1 and limit 2, row 1 is skipped and rows 3 and 4 are returned.
        while ((limit < 0 || qint64(result.size()) < limit) && statement.step()) {
            if (excluded.contains(statement.columnInt64(0)))
                continue;
            if (skipped < offset) {
                ++skipped;
                continue;
            }
            result.push_back(materialize());
        }
        return result;
    }

    // A pending object may belong anywhere in the order, so offset and limit cannot be applied
    // until the stored rows are all merged with it.
    std::vector<std::shared_ptr<PersistentModel>> all;
    while (statement.step()) {
        if (!excluded.contains(statement.columnInt64(0)))
            all.push_back(materialize());
    }
    all.insert(all.end(), candidates.begin(), candidates.end());
    std::stable_sort(all.begin(), all.end(), [&](const auto &a, const auto &b) {
        for (size_t i = 0; i < compiled.sortFields.size(); ++i) {
            const ModelField &field = schema.fields[size_t(compiled.sortFields[i])];
            const int order = compareValues(field.read(*a), field.read(*b));
            if (order != 0)
                return descriptor.sortBy[i].ascending ? order < 0 : order > 0;
        }
        // Insertion order: stored rows by row, then unsaved inserts in the order they were made.
        const auto inserted = [&](const std::shared_ptr<PersistentModel> &model) -> std::pair<int, qint64> {
            // Pairs compare by their first part, so stored rows come before unsaved inserts.
            // Ascending, row 9 and two inserts order as (0,9), (1,0), (1,1); descending reverses
            // that.
            if (model->rowId_ != 0)
                return {0, model->rowId_};
            return {1, qint64(std::find(inserted_.begin(), inserted_.end(), model) - inserted_.begin())};
        };
        const bool ascending = descriptor.sortBy.empty() || descriptor.sortBy.back().ascending;
        return ascending ? inserted(a) < inserted(b) : inserted(b) < inserted(a);
    });
    // Both ends are clamped to the list: of 6 objects, offset 4 and limit 10 give the last 2, and
    // offset 8 gives none.
    const auto begin = all.begin() + std::min<qint64>(offset, qint64(all.size()));
    const auto end = limit < 0 ? all.end() : begin + std::min<qint64>(limit, all.end() - begin);
    return {begin, end};
}

// Combines two counters, since data_version is only comparable within one connection. On opening 2
// with data_version 5 the result is 2 * 2^32 + 5 = 8589934597.
qint64 ModelContext::storeVersion()
{
    const auto use = connections_->use();
    auto statement = database_->prepare(QStringLiteral("PRAGMA data_version"));
    if (!statement.step())
        throw StoreError(database_->errorMessage());
    // A reopened connection counts afresh: the opening it counts on makes the version's top half.
    return (database_->openings() << 32) | (statement.columnInt64(0) & 0xffffffff);
}

// Counts matches without making objects. Offset and limit play no part in the result. With 10
// stored matches, one of them excluded, and 2 matching inserts, it gives 9 + 2 = 11.
qint64 ModelContext::countModels(const ModelSchema &schema, const FetchDescriptor &descriptor)
{
    const CompiledFetch compiled = compile(schema, descriptor);
    qint64 pendingMatches = 0;
    QSet<qint64> excluded;
    for (const auto &model : inserted_) {
        if (&model->schema() == &schema && matches(schema, *model, descriptor, compiled))
            ++pendingMatches;
    }
    for (const auto &model : changed_) {
        if (&model->schema() != &schema)
            continue;
        excluded.insert(model->rowId_);
        if (!model->deleted_ && matches(schema, *model, descriptor, compiled))
            ++pendingMatches;
    }
    for (const auto &model : deleted_) {
        if (&model->schema() == &schema)
            excluded.insert(model->rowId_);
    }
    // Pending inserts alone still allow COUNT(*), as they are simply added. Excluded rows do not:
    // it is unknown which of them the predicate would match, so the row numbers are read and
    // checked.
    const bool plain = excluded.isEmpty();
    const auto use = connections_->use();
    auto statement = database_->prepare(
        (plain ? QStringLiteral("SELECT COUNT(*) FROM %1") : QStringLiteral("SELECT \"_pk\" FROM %1")).arg(quotedIdentifier(schema.name))
        + compiled.where);
    for (size_t i = 0; i < compiled.bindings.size(); ++i)
        statement.bind(int(i) + 1, compiled.bindings[i]);
    qint64 stored = 0;
    if (plain) {
        if (statement.step())
            stored = statement.columnInt64(0);
    } else {
        while (statement.step()) {
            if (!excluded.contains(statement.columnInt64(0)))
                ++stored;
        }
    }
    return stored + pendingMatches;
}

} // namespace vorn
