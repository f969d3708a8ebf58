// Drives the official npm clients against the deployment double (scripts/test starts it and
// sets VORN_TEST_CONVEX_*; NODE_EXTRA_CA_CERTS must name its CA): admin auth, a subscription
// that follows mutations, held replies and results, a dropped socket, a wrong key, and the HTTP client.
"use strict";
const assert = require("assert");
const { ConvexClient, ConvexHttpClient } = require("convex/browser");
const WebSocket = require("ws");

// The preview deployment (127.0.0.3), whose sockets this test drops; tests run in parallel.
const url = process.env.VORN_TEST_CONVEX_URL?.replace("127.0.0.1", "127.0.0.3");
const key = process.env.VORN_TEST_CONVEX_ADMIN_KEY;
if (!url) {
  console.log("VORN_TEST_CONVEX_URL is not set; run under scripts/test");
  process.exit(process.env.VORN_TEST_REQUIRE_SERVERS ? 1 : 0);
}
// Other tests use these deployments at the same time: this run counts under a name of its own and
// drops only the official client's sockets.
const counter = `official-${process.pid}-${Date.now()}`;
const officialClientHeader = `npm-${require("convex").version}`;
const hook = async (path, body) => (await fetch(url + path, { method: "POST", body: JSON.stringify(body ?? {}) })).json();
const within = (ms, promise, what) => Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`timed out: ${what}`)), ms))]);
const quiet = { log() {}, warn() {}, error() {}, logVerbose() {} };

function nextValue(client, name, args, predicate) {
  return new Promise((resolve, reject) => {
    const stop = client.onUpdate(name, args, (value) => {
      if (predicate(value)) { stop(); resolve(value); }
    }, reject);
  });
}

async function main() {
  const client = new ConvexClient(url, { webSocketConstructor: WebSocket, skipConvexDeploymentUrlCheck: true, logger: quiet });
  client.setAdminAuth(key);

  assert.strictEqual(await within(5000, client.query("_system/frontend/getVersion", {}), "getVersion"), "1.99.0");
  const mapping = await client.query("_system/frontend/getTableMapping", {});
  // Tests running at once may add tables of their own: the seeded ones must all be there.
  for (const table of ["customers", "messages", "orders"]) assert.ok(Object.values(mapping).includes(table), table);
  const page = await client.query("_system/frontend/paginatedTableDocuments", {
    table: "messages", filters: Buffer.from(JSON.stringify({ clauses: [], order: "asc" })).toString("base64"),
    paginationOpts: { cursor: null, numItems: 2 },
  });
  assert.strictEqual(page.page.length, 2);
  assert.strictEqual(page.totalCount, 3n);
  assert.strictEqual(page.page[0].likes, 3n);

  // The system functions the driver reads and writes, in their shapes.
  const schemas = await client.query("_system/frontend/getSchemas", {});
  assert.ok(JSON.parse(schemas.active).tables.some((t) => t.tableName === "orders"));
  assert.deepStrictEqual((await client.query("_system/frontend/indexes", { tableName: "orders", tableNamespace: null })).map((i) => i.name),
    ["by_creation_time", "by_id"]);
  // The root, then the seeded "chat" component (tests add components of their own after it).
  const components = await client.query("_system/frontend/components:list", {});
  assert.deepStrictEqual(components.slice(0, 2), [{ id: null, path: "", state: "active" }, { id: "kchatcomponent", path: "chat", state: "active" }]);
  assert.deepStrictEqual(Object.values(await client.query("_system/frontend/getTableMapping", { componentId: "kchatcomponent" })).sort(), ["messages", "users"]);
  assert.deepStrictEqual(await client.mutation("_system/frontend/addDocument", { table: "notes", documents: [{ text: "a", n: 1n }] }), { success: true });
  const notes = await client.query("_system/frontend/paginatedTableDocuments", {
    table: "notes", filters: Buffer.from(JSON.stringify({ clauses: [{ id: "filter_0", field: "n", op: "eq", value: 1, enabled: true }] })).toString("base64"),
    paginationOpts: { cursor: null, numItems: 10 },
  });
  assert.strictEqual(notes.page.length, 1);
  const note = notes.page[0];
  assert.match(note._id, /^j.{31}$/);
  assert.strictEqual(typeof note._creationTime, "number");
  await client.mutation("_system/frontend/patchDocumentsFields", { table: "notes", ids: [note._id], fields: { text: "b" } });
  const [found, missing, elsewhere] = await client.query("_system/frontend/listById", {
    ids: [{ id: note._id, tableName: "notes" }, { id: "j" + "0".repeat(31), tableName: "notes" }, { id: note._id, tableName: "orders" }],
  });
  assert.strictEqual(found.text, "b");
  assert.strictEqual(missing, null);
  assert.strictEqual(elsewhere, null);
  await client.mutation("_system/frontend/deleteDocuments", { toDelete: [{ id: note._id, tableName: "notes" }] });
  assert.deepStrictEqual(await client.query("_system/frontend/listById", { ids: [{ id: note._id, tableName: "notes" }] }), [null]);
  const second = await client.query("_system/frontend/paginatedTableDocuments", {
    table: "messages", filters: Buffer.from(JSON.stringify({ clauses: [], order: "asc" })).toString("base64"),
    paginationOpts: { cursor: page.continueCursor, numItems: 2 },
  });
  assert.strictEqual(second.page.length, 1);
  assert.strictEqual(second.isDone, true);

  // A subscription sees each mutation's result.
  const seen = nextValue(client, "test:counter", { name: counter }, (v) => v === 5n);
  assert.strictEqual(await client.mutation("test:bump", { name: counter, by: 5n }), 5n);
  await within(5000, seen, "subscription after mutation");

  // A mutation whose reply or whose subscribed results the double holds back: the subscription
  // shows the document as it comes, and the mutation resolves only once both came.
  for (const kind of ["update-first", "reply-first"]) {
    const table = `${counter}-${kind}`;
    const sizes = [];
    const stop = client.onUpdate("_system/frontend/paginatedTableDocuments", { table, filters: "", paginationOpts: { cursor: null, numItems: 10 } },
      (value) => sizes.push(value.page.length));
    const until = async (what, done) => {
      for (let i = 0; i < 250 && !done(); i++) await new Promise((r) => setTimeout(r, 20));
      assert.ok(done(), what);
    };
    await until(`${kind}: subscribed`, () => sizes.length > 0);
    await hook("/_test/reply-next", { table, kind });
    let resolved = false;
    const written = client.mutation("_system/frontend/addDocument", { table, documents: [{ label: kind }] }).then((v) => ((resolved = true), v));
    if (kind === "update-first") await until(`${kind}: the page before the reply`, () => sizes.at(-1) === 1);
    await new Promise((r) => setTimeout(r, 200));
    assert.strictEqual(resolved, false, `${kind}: resolved before the release`);
    await hook("/_test/release");
    assert.deepStrictEqual(await within(5000, written, `${kind}: mutation`), { success: true });
    assert.strictEqual(sizes.at(-1), 1, `${kind}: the page after the mutation`);
    stop();
  }

  // A mutation the deployment fails: the client rejects it with the message, and it wrote nothing.
  {
    const table = `${counter}-fail`;
    await hook("/_test/reply-next", { table, kind: "fail", message: "Uncaught Error: refused here" });
    await assert.rejects(client.mutation("_system/frontend/addDocument", { table, documents: [{ label: "x" }] }), /refused here/);
    await client.mutation("_system/frontend/addDocument", { table, documents: [{ label: "y" }] });
    const kept = await client.query("_system/frontend/paginatedTableDocuments", { table, filters: "", paginationOpts: { cursor: null, numItems: 10 } });
    assert.deepStrictEqual(kept.page.map((d) => d.label), ["y"]);
  }

  // An application error keeps its data; a plain error its message.
  await assert.rejects(client.query("test:appError", { data: { code: 9n } }), (e) => e.data?.code === 9n);
  await assert.rejects(client.query("test:plainError", {}), /boom/);

  // A dropped socket: the client reconnects, re-authenticates and resubscribes.
  const after = nextValue(client, "test:counter", { name: counter }, (v) => v === 6n);
  await within(2000, nextValue(client, "test:counter", { name: counter }, () => true), "subscribed");
  await hook("/_test/drop", { client: officialClientHeader });
  await new Promise((r) => setTimeout(r, 200));
  await within(10000, client.mutation("test:bump", { name: counter, by: 1n }), "mutation after drop");
  await within(10000, after, "subscription after drop");
  assert.strictEqual(await client.query("test:whoami", {}), "admin");
  await client.close();

  // A wrong key: the deployment refuses it and system queries fail.
  const wrong = new ConvexClient(url, { webSocketConstructor: WebSocket, skipConvexDeploymentUrlCheck: true, logger: quiet });
  wrong.setAdminAuth("dev:wrong|key");
  assert.strictEqual(await within(10000, wrong.query("test:whoami", {}), "whoami with a wrong key"), "anonymous");
  await wrong.close();

  // The HTTP client.
  const http = new ConvexHttpClient(url, { skipConvexDeploymentUrlCheck: true, logger: quiet });
  http.setAdminAuth(key);
  assert.strictEqual(await http.query("_system/frontend/getVersion", {}), "1.99.0");
  assert.strictEqual(await http.mutation("test:bump", { name: counter, by: 2n }), 8n);
  await assert.rejects(http.query("test:appError", {}), (e) => e.data?.code === 7);
  const badHttp = new ConvexHttpClient(url, { skipConvexDeploymentUrlCheck: true, logger: quiet });
  badHttp.setAdminAuth("dev:wrong|key");
  await assert.rejects(badHttp.query("_system/frontend/getVersion", {}), /admin key/);
  console.log("official clients agree with the double");
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
