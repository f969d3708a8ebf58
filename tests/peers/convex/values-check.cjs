// Cross-checks our Convex JSON values with the official `convex/values`: reads a JSON array of
// {js, ours?} from stdin, where js is a JavaScript expression of a value and ours our encoding
// of it; writes for each {official: convexToJson(value) as text, same: whether ours decodes to
// the very value}.
const { convexToJson, jsonToConvex } = require("convex/values");

function same(a, b) {
  if (typeof a !== typeof b) return false;
  if (typeof a === "number") return Object.is(a, b);
  if (a instanceof ArrayBuffer) {
    return b instanceof ArrayBuffer && Buffer.from(a).equals(Buffer.from(b));
  }
  if (Array.isArray(a)) return Array.isArray(b) && a.length === b.length && a.every((x, i) => same(x, b[i]));
  if (a && typeof a === "object") {
    if (!b || typeof b !== "object") return false;
    const ka = Object.keys(a).sort(), kb = Object.keys(b).sort();
    return same(ka, kb) && ka.every((k) => same(a[k], b[k]));
  }
  return a === b;
}

let input = "";
process.stdin.on("data", (d) => (input += d));
process.stdin.on("end", () => {
  const out = JSON.parse(input).map(({ js, ours }) => {
    const value = eval(`(${js})`);
    const entry = { official: JSON.stringify(convexToJson(value)) };
    if (ours !== undefined) {
      try { entry.same = same(jsonToConvex(JSON.parse(ours)), value); }
      catch (e) { entry.same = false; entry.error = String(e); }
    }
    return entry;
  });
  process.stdout.write(JSON.stringify(out));
});
