#pragma once

namespace vorn {

// Who wrote a text a read-only path runs. A person's own text (a notebook block they wrote,
// the editor) that the checks cannot read still runs, in its read-only transaction, so a newer
// server's syntax keeps working; text nobody typed (the model's reply, a generated page query, a
// block the agent wrote) runs only once the checks have read it.
enum class QueryOrigin {
    typed,
    untyped,
};

} // namespace vorn
