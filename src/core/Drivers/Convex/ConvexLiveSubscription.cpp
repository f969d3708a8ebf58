/*
 * Keeps a table tab live by following one page of the paginated system query and handing each
 * changed page to the caller's callbacks on the main actor. The free functions build the query
 * arguments, tell payloads apart and shape errors; runSubscription drives them in a loop on the
 * driver's actor. Before it subscribes it needs the cursor that starts the page, which it takes
 * from the page cursors shared with the one-shot page reads, running such a read first when the
 * cursor is unknown. Each accepted payload can in turn store the start of the following page.
 */
#include "Drivers/Convex/ConvexLiveSubscription.h"

#include "Concurrency/MainActor.h"
#include "Database/DatabaseError.h"
#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexClient.h"
#include "Drivers/Convex/ConvexDriver.h"

#include <functional>
#include <string>

namespace vorn::ConvexLiveSubscription {

// The "cursor" entry is in the map even for the first page, where it holds no value, while
// "componentId" is left out entirely when there is none.
DeployLink::ConvexArguments arguments(const QString &table, const QString &filterKey, const std::optional<QString> &cursor,
                                      qint64 limit, const std::optional<QString> &componentId)
{
    DeployLink::ConvexEncodable::Map pagination{
        {QStringLiteral("cursor"), cursor ? std::optional<DeployLink::ConvexEncodable>(*cursor) : std::nullopt},
        {QStringLiteral("numItems"), float(limit)}};
    DeployLink::ConvexArguments result{{QStringLiteral("table"), table},
                                       {QStringLiteral("filters"), filterKey},
                                       {QStringLiteral("paginationOpts"), std::move(pagination)}};
    if (componentId)
        result.emplace(QStringLiteral("componentId"), *componentId);
    return result;
}

std::size_t payloadHash(const DeployLink::ConvexValue &payload) { return std::hash<std::string>{}(payload.description()); }

// The returned reference points into the argument or is the argument itself, so the payload must
// outlive it.
const DeployLink::ConvexValue &innerPayload(const DeployLink::ConvexValue &payload)
{
    if (const auto *value = payload["value"])
        return *value;
    return payload;
}

std::exception_ptr endingError(std::exception_ptr failure)
{
    // An exception_ptr can only be inspected by throwing it again, so the pointer must not be
    // null.
    try {
        std::rethrow_exception(failure);
    } catch (const DeployLink::ClientError &error) {
        return std::make_exception_ptr(DatabaseError::operationFailed(QString::fromStdString(error.msg())));
    } catch (...) {
        return failure;
    }
}

} // namespace vorn::ConvexLiveSubscription

namespace vorn {

QCoro::Task<> ConvexDriver::subscribeToCollectionChanges(CollectionSubscription subscription)
{
    // The subscription is moved on into runSubscription's by-value parameter, so that coroutine's
    // own frame keeps it alive across every suspension. The task finishes only when the stream has
    // ended.
    co_await actor_.run([this, subscription = std::move(subscription)]() mutable -> QCoro::Task<> {
        co_await runSubscription(std::move(subscription));
    });
}

QCoro::Task<> ConvexDriver::clearSubscriptionCache(QString) { co_return; }

QCoro::Task<> ConvexDriver::runSubscription(CollectionSubscription subscription)
{
    if (!isConnected_ || !deployLinkClient_)
        throw DatabaseError::connectionFailed(QStringLiteral("Not connected to Convex or no mobile client available"));
    const QString table = subscription.collectionName;
    std::optional<QString> order;
    if (subscription.ascending)
        order = *subscription.ascending ? QStringLiteral("asc") : QStringLiteral("desc");
    // Descending order is filled in only when neither the subscription nor the filter JSON names
    // an order.
    const QString filterKey = encodeFilterToBase64(subscription.filter, order, QStringLiteral("desc"));
    const qint64 page = subscription.page.value_or(1);
    const std::optional<QString> componentId = co_await resolveComponentId(subscription.databaseSchema);
    const ConvexPageCursors::Key cursorKey = pageCursorKey(table, subscription.databaseSchema, filterKey);
    // Null would show page 1 as this page: the pages before it are read first when its cursor
    // is not known yet, under this filter key (the page read adds no default order).
    if (page > 1 && subscription.limit >= 1 && !tablePageCursors_.cursor(cursorKey, page)) {
        // The read must end up with the same filter key, or its cursors would be stored where this
        // page does not look. With no filter and no direction the key here holds "desc" but the
        // read's would hold no order, so false is passed to make "desc" explicit.
        const std::optional<bool> readOrder =
            encodeFilterToBase64(subscription.filter, order, std::nullopt) == filterKey ? subscription.ascending : std::optional(false);
        // Only the cursors stored on the way matter; the rows are dropped. Page 3 at 50 rows gives
        // skip 100, which readTablePage turns back into page 3, and reading page 2 stores the
        // cursor that starts it.
        co_await readTablePage(table, subscription.databaseSchema, subscription.filter, (page - 1) * subscription.limit,
                               subscription.limit, readOrder);
    }
    // The outer optional tells whether the page's start is known, the inner one is null for page
    // 1. Both are kept apart because the loop stores a next cursor only for a known start.
    const std::optional<std::optional<QString>> known = tablePageCursors_.cursor(cursorKey, page);
    const std::optional<QString> cursor = known.value_or(std::nullopt);
    // The component may have been looked up meanwhile.
    const auto client = deployLinkClient_;
    if (!isConnected_ || !client)
        throw DatabaseError::connectionFailed(QStringLiteral("Not connected to Convex or no mobile client available"));

    using Stream = DeployLink::ConvexSubscription<DeployLink::ConvexValue>;
    const auto stream = std::make_shared<Stream>(client->subscribe<DeployLink::ConvexValue>(
        ConvexLiveSubscription::queryName,
        ConvexLiveSubscription::arguments(table, filterKey, cursor, subscription.limit, componentId)));
    // The caller's cancel, a switch of deployment and a disconnect each end the stream.
    const std::weak_ptr<Stream> weak = stream;
    // The handlers hold the stream weakly, so a registered handler does not keep it alive and does
    // nothing once this coroutine has finished.
    const auto end = [weak] {
        if (const auto running = weak.lock())
            running->cancel();
    };
    subscription.cancellation.onCancel(end);
    subscriptionsEnd_.onCancel(end);

    // Kept per subscription: two tabs on one table each get their own first page.
    std::optional<std::size_t> lastHash;
    for (;;) {
        std::optional<DeployLink::ConvexValue> payload;
        // A catch block cannot contain co_await, so the error is carried out of it and delivered
        // below.
        std::exception_ptr ended;
        try {
            payload = co_await stream->next();
        } catch (...) {
            ended = ConvexLiveSubscription::endingError(std::current_exception());
        }
        if (ended) {
            // After the caller's own cancel, a stream error is swallowed.
            if (subscription.onError && !subscription.cancellation.isCancelled())
                co_await MainActor::run([onError = subscription.onError, ended] { onError(ended); });
            co_return;
        }
        if (!payload || subscription.cancellation.isCancelled())
            co_return;
        const std::size_t hash = ConvexLiveSubscription::payloadHash(*payload);
        // An empty lastHash equals no hash, so the first payload is never skipped.
        if (lastHash == hash)
            continue;
        // Remembered before the payload is examined, so a repeat of one that fails below does not
        // raise the same error again.
        lastHash = hash;
        const DeployLink::ConvexValue &inner = ConvexLiveSubscription::innerPayload(*payload);
        const auto *members = inner.objectValue();
        if (!members)
            continue;
        // Only a page that started at its own cursor tells where the next one starts.
        if (const auto *next = inner["continueCursor"]; next && known && !members->empty())
            if (const auto text = next->stringValue())
                tablePageCursors_.store(cursorKey, page + 1, *text);
        std::exception_ptr failure;
        std::optional<QueryResult> result;
        try {
            result = transformConvexResultToQueryResult(inner, table, subscription.databaseSchema);
        } catch (...) {
            // Unlike a stream failure, a page that cannot be converted is reported and the loop
            // goes on waiting for the next payload.
            failure = std::current_exception();
        }
        if (failure) {
            if (subscription.onError)
                co_await MainActor::run([onError = subscription.onError, failure] { onError(failure); });
        } else if (subscription.onUpdate) {
            co_await MainActor::run([onUpdate = subscription.onUpdate, result = std::move(*result)]() mutable { onUpdate(std::move(result)); });
        }
    }
}

} // namespace vorn
