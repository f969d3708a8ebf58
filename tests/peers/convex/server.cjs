// A loopback double of Convex deployments: the WebSocket sync protocol, the "_system/frontend"
// functions over in-memory tables, the test-function endpoint and the HTTP query and mutation
// endpoints. One deployment per address (127.0.0.1 dev, .2 prod, .3 preview, .4 one whose
// component listing a test turns off and on with /_test/fail-components {fail}), all on one port,
// HTTPS/WSS with the certificate given. Values are in Convex's JSON encoding.
//
//   node server.cjs --port P --cert C --key K --admin-key KEY
//
// Test hooks (plain POST, JSON bodies, same origin):
//   /_test/stats[?client=C][&name=N]
//                             {connections, connects, queries, authenticated, testFunctionBodies,
//                             testFunctionRequests: [{requestLine, body}] of every request whose
//                             raw target ends in /api/run_test_function, as sent},
//                             of the sockets whose Convex-Client header is C when given; with N,
//                             queries counts only those whose arguments' "name" is N, so tests
//                             running at once with one client header count their own
//   /_test/drop               {client?}: closes the sockets of this deployment (of that client)
//   /_test/reply-next         {name | table, kind: "garbage" | "malformed" | "delay" |
//                             "update-first" | "reply-first" | "fail", ms?, message?}: the next
//                             reply to a mutation whose args.name is `name` (args.table is `table`)
//                             is replaced by a non-JSON frame, broken or held back; "update-first"
//                             sends the subscribed queries' new results and holds the reply,
//                             "reply-first" the other way round, until /_test/release; "fail" runs
//                             nothing and answers the failure `message`, as a mutation that threw.
//                             Hooks given in turn wait in turn: each goes to the first mutation
//                             it matches after the ones before it
//   /_test/release            sends what "update-first" and "reply-first" held back
//   /_test/test-function-reply {match, status, contentType, body}: the reply to the next
//                             run_test_function whose body contains `match`
//   /_test/resend             {table}: sends the results of the subscribed queries on that
//                             table again, unchanged
//   /_test/reset              fresh tables and counters
//   /_test/component          {path, schema?, tables?}: adds a component (see addComponent), gives {id}
//   /_test/component-reply    {componentId, udfPath, value}: the next such mutation with that
//                             component's id returns `value` (Convex JSON) and changes nothing
//   /_test/calls              {componentId}: the system calls made with that component's id,
//                             [{udfPath, args}] with the arguments in Convex JSON
//   /_test/api-reply          {projectId, status, body | bodyBase64, contentType?}: the reply to the next
//                             management-API listing of that project
//   /_test/deployment         a fresh deployment of the caller's own on the next of the
//                             addresses 127.0.0.10-99 (the certificate names them), gives {address}
//   /_test/query-reply        {udfPath, value | error}: from now on every call of that query
//                             on this deployment answers the value (Convex JSON) or fails with
//                             the message instead of running; {udfPath} alone runs it again
//   /_test/project-token      {token, details}: an application token of a project, as an OAuth
//                             exchange gives it: the deployments and the management API accept
//                             it as they accept the admin key, and /v1/token_details describes it
//                             with `details` ({type: "projectToken", projectId, teamId} or a
//                             "teamToken" one)
// The management API (any address): GET /v1/projects/{id}/list_deployments with
// "Bearer <admin key>" lists the three deployments under that project id; requests are recorded
// per project id in /_test/api-requests {projectId}. GET /v1/token_details describes a token
// registered with /_test/project-token (401 for any other).
"use strict";
const https = require("https");
const fs = require("fs");
const vm = require("vm");
const crypto = require("crypto");
const { WebSocketServer } = require("ws");
const { convexToJson, jsonToConvex } = require("convex/values");

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const adminKey = options["admin-key"];
// Application tokens registered by tests: token -> its token details.
const projectTokens = new Map();
const isAdminKey = (key) => key === adminKey || projectTokens.has(key);
const port = Number(options.port);
const tls = { cert: fs.readFileSync(options.cert), key: fs.readFileSync(options.key) };

// ---- values and ids ----

const u64 = (n) => {
  const b = Buffer.alloc(8);
  b.writeBigUInt64LE(BigInt(n));
  return b.toString("base64");
};
let idCounter = 0;
function newId(tableNumber) {
  // "j" and 31 characters, as a deployment's ids look.
  const body = crypto.createHash("sha256").update(`${tableNumber}:${++idCounter}:${Math.random()}`).digest("hex");
  return "j" + body.slice(0, 31);
}

// ---- a deployment ----

class Deployment {
  constructor(name) {
    this.name = name;
    this.reset();
  }
  reset() {
    this.ts = 1n;
    this.connections = new Set();
    this.connects = 0;
    this.authenticated = 0;
    this.testFunctionBodies = [];
    this.testFunctionRequests = [];
    this.nextReplies = []; // /_test/reply-next hooks, each taken by the first mutation it matches
    this.held = []; // what a "reply-first" or "update-first" mutation still owes, sent by /_test/release
    this.nextTestFunctionReply = null;
    this.queryReplies = new Map(); // udfPath -> {value} | {error}
    this.flags = new Map();
    this.counters = new Map();
    this.clients = new Map(); // Convex-Client header -> sockets opened
    this.tables = new Map();
    this.tableNumbers = 10001;
    let t = 1700000000000;
    const seed = (table, docs) => {
      const entry = this.table(table);
      for (const d of docs) {
        const id = newId(entry.number);
        entry.docs.set(id, { _id: id, _creationTime: t++, ...d });
      }
    };
    seed("messages", [
      { author: "ada", body: "hello", likes: 3n },
      { author: "bob", body: "hi", likes: 1n },
      { author: "ada", body: "again", likes: 9007199254740993n },
    ]);
    seed("customers", [{ name: "Ada" }, { name: "Bob" }]);
    const [ada, bob] = [...this.table("customers").docs.keys()];
    seed("orders", [
      { customerId: ada, amount: 10.5 },
      { customerId: bob, amount: 4 },
      { customerId: ada, amount: 2 },
    ]);
    this.components = new Map();
    this.failComponents = false;
    seedChatComponent(this);
  }
  table(name) {
    if (!this.tables.has(name)) this.tables.set(name, { number: this.tableNumbers++, docs: new Map() });
    return this.tables.get(name);
  }
  findDoc(id) {
    for (const [name, t] of this.tables) if (t.docs.has(id)) return { name, table: t, doc: t.docs.get(id) };
    return null;
  }
}

// ---- components ----
// A component is a space of tables of its own, with declared table schemas (documentType and
// the index objects "_system/frontend/indexes" reports) and a log of the system calls made
// with its id, so that tests running at once each read their own component.

class Component {
  constructor(id, path) {
    this.id = id;
    this.path = path;
    this.tables = new Map();
    this.tableNumbers = 20001;
    this.schema = new Map(); // tableName -> { documentType, indexes }
    this.calls = [];
    this.nextResults = new Map(); // udfPath -> the Convex JSON the next such mutation returns
  }
}
Component.prototype.table = Deployment.prototype.table;
Component.prototype.findDoc = Deployment.prototype.findDoc;

// The space a system call addresses: the root for no id, else that component.
function spaceOf(dep, componentId) {
  if (componentId === undefined || componentId === null || componentId === "") return dep;
  const component = dep.components.get(componentId);
  if (!component) throw new Error(`Uncaught Error: Component ${componentId} not found`);
  return component;
}

// Adds a component: schema {table: {documentType, indexes}}, tables {table: [docs] | {count}}
// (documents in Convex JSON; a count makes documents {n, label} with rising creation times).
function addComponent(dep, path, schema = {}, tables = {}, id = "k" + crypto.randomBytes(12).toString("hex")) {
  const component = new Component(id, path);
  for (const [name, declared] of Object.entries(schema)) component.schema.set(name, declared);
  let t = 1700000000000;
  for (const [name, docs] of Object.entries(tables)) {
    const entry = component.table(name);
    const list = Array.isArray(docs) ? docs.map(jsonToConvex) : Array.from({ length: docs.count }, (_, i) => ({ n: i + 1, label: `row ${i + 1}` }));
    for (const d of list) {
      const docId = newId(entry.number);
      entry.docs.set(docId, { _id: docId, _creationTime: t++, ...d });
    }
  }
  dep.components.set(id, component);
  return component;
}

const field = (type, extra = {}, optional = false) => ({ fieldType: { type, ...extra }, optional });
const chatSchema = {
  users: { documentType: { type: "object", value: { name: field("string") } }, indexes: [] },
  messages: {
    documentType: {
      type: "object",
      value: {
        author: field("id", { tableName: "users" }),
        body: field("string"),
        likes: field("bigint"),
        score: field("number"),
        tag: field("union", { value: [{ type: "string" }, { type: "null" }] }, true),
      },
    },
    indexes: [
      { name: "by_author", fields: ["author", "_creationTime"] },
      { name: "search_body", fields: { searchField: "body", filterFields: ["author"] } },
      { name: "by_score", fields: ["score", "_creationTime"], backfill: { state: "in_progress", stats: { numDocsIndexed: 10, totalDocs: 40 } }, staged: true },
    ],
  },
};

function seedChatComponent(dep) {
  const chat = addComponent(dep, "chat", chatSchema, { users: [{ name: "Ada" }] }, "kchatcomponent");
  const [ada] = [...chat.table("users").docs.keys()];
  const messages = chat.table("messages");
  let t = 1700000100000;
  for (const [body, likes, score] of [["hello", 3n, 1.5], ["again", 9007199254740993n, 2]]) {
    const id = newId(messages.number);
    messages.docs.set(id, { _id: id, _creationTime: t++, author: ada, body, likes, score });
  }
}

const deployments = {
  "127.0.0.1": new Deployment("dev"),
  "127.0.0.2": new Deployment("prod"),
  "127.0.0.3": new Deployment("preview"),
  "127.0.0.4": new Deployment("flaky"),
};

class AppError extends Error {
  constructor(data) {
    super("ConvexError");
    this.data = data;
  }
}

// ---- functions ----

function canonical(path) {
  let [module, fn] = path.includes(":") ? [path.slice(0, path.lastIndexOf(":")), path.slice(path.lastIndexOf(":") + 1)] : [path, "default"];
  if (module.endsWith(".js")) module = module.slice(0, -3);
  return `${module}:${fn}`;
}

function compare(a, b) {
  if (typeof a === "bigint" || typeof b === "bigint") {
    a = typeof a === "bigint" ? Number(a) : a;
    b = typeof b === "bigint" ? Number(b) : b;
  }
  if (a === b) return 0;
  if (a === undefined) return -1;
  if (b === undefined) return 1;
  return a < b ? -1 : 1;
}

function matchesClause(doc, clause) {
  if (clause.enabled === false) return true;
  const c = compare(doc[clause.field], clause.value);
  switch (clause.op) {
    case "eq": return c === 0;
    case "neq": return c !== 0;
    case "gt": return c > 0;
    case "gte": return c >= 0;
    case "lt": return c < 0;
    case "lte": return c <= 0;
    case "isType": return true;
    default: return true;
  }
}

function requireAdmin(identity) {
  if (!identity.admin) throw new Error("Uncaught Error: System functions require an admin key");
}

function queries(dep) {
  return {
    "test:echo": (args) => args,
    "test:counter": (args) => dep.counters.get(args.name) ?? 0n,
    "test:appError": (args) => { throw new AppError(args.data ?? { code: 7, detail: "bad" }); },
    "test:plainError": () => { throw new Error("Uncaught Error: boom"); },
    "test:flaky": (args) => { if (!dep.flags.get(args.name)) throw new Error("Uncaught Error: not yet"); return "ready"; },
    "test:whoami": (args, identity) => (identity.admin ? "admin" : identity.user ? `user ${identity.user}` : "anonymous"),
    "messages:list": () => [...dep.table("messages").docs.values()],
    "_system/frontend/getVersion": () => "1.99.0",
    "_system/frontend/getTableMapping": (args) => {
      const out = {};
      for (const [name, t] of spaceOf(dep, args.componentId).tables) out[String(t.number)] = name;
      return out;
    },
    "_system/frontend/getSchemas": (args) => {
      const space = spaceOf(dep, args.componentId);
      const declared = space.schema ?? new Map();
      const names = [...new Set([...declared.keys(), ...space.tables.keys()])];
      return {
        active: JSON.stringify({ tables: names.map((tableName) => ({ tableName, documentType: declared.get(tableName)?.documentType ?? { type: "any" }, indexes: [] })) }),
      };
    },
    "_system/frontend/indexes": (args) => {
      const space = spaceOf(dep, args.tableNamespace);
      const declared = space.schema?.get(args.tableName)?.indexes;
      return space.tables.has(args.tableName) || declared
        ? [{ name: "by_creation_time", fields: ["_creationTime"] }, { name: "by_id", fields: ["_id"] }, ...(declared ?? [])]
        : [];
    },
    "_system/frontend/components:list": () => dep.failComponents ? (() => { throw new Error("Uncaught Error: components unavailable"); })() : [{ id: null, path: "", state: "active" },
      ...[...dep.components.values()].map((c) => ({ id: c.id, path: c.path, state: "active" }))],
    "_system/frontend/paginatedTableDocuments": (args) => {
      const t = spaceOf(dep, args.componentId).tables.get(args.table);
      let filter = { clauses: [] };
      if (typeof args.filters === "string" && args.filters !== "") {
        try { filter = JSON.parse(Buffer.from(args.filters, "base64").toString("utf8")); } catch { throw new Error("Uncaught Error: Invalid filters"); }
      }
      let docs = t ? [...t.docs.values()] : [];
      docs = docs.filter((d) => (filter.clauses ?? []).every((c) => matchesClause(d, c)));
      docs.sort((a, b) => compare(a._creationTime, b._creationTime));
      if (filter.order === "desc") docs.reverse();
      const start = args.paginationOpts?.cursor ? Number(Buffer.from(args.paginationOpts.cursor, "base64").toString()) : 0;
      const n = Number(args.paginationOpts?.numItems ?? 100);
      const page = docs.slice(start, start + n);
      const end = start + page.length;
      return { page, isDone: end >= docs.length, continueCursor: Buffer.from(String(end)).toString("base64"), totalCount: BigInt(docs.length) };
    },
    // ids: [{id, tableName}]; an id of another table, or of no document, answers null.
    "_system/frontend/listById": (args) => args.ids.map(({ id, tableName }) => {
      const found = spaceOf(dep, args.componentId).findDoc(id);
      return found && found.name === tableName ? found.doc : null;
    }),
  };
}

function mutations(dep) {
  return {
    "test:bump": (args) => {
      dep.counters.set(args.name, (dep.counters.get(args.name) ?? 0n) + BigInt(args.by ?? 1n));
      return dep.counters.get(args.name);
    },
    "test:setFlag": (args) => { dep.flags.set(args.name, args.value !== false); return null; },
    "test:appError": (args) => { throw new AppError(args.data ?? { code: 7 }); },
    "messages:send": (args) => {
      const t = dep.table("messages");
      const id = newId(t.number);
      t.docs.set(id, { _id: id, _creationTime: Date.now(), ...args });
      return id;
    },
    "messages:patch": (args) => {
      const found = dep.findDoc(args.id);
      if (!found) throw new Error("Uncaught Error: no such document");
      Object.assign(found.doc, args.fields);
      return null;
    },
    "_system/frontend/addDocument": (args) => {
      const t = spaceOf(dep, args.componentId).table(args.table);
      for (const d of args.documents) {
        const id = newId(t.number);
        t.docs.set(id, { _id: id, _creationTime: Date.now(), ...d });
      }
      return { success: true };
    },
    "_system/frontend/patchDocumentsFields": (args) => {
      for (const id of args.ids) {
        const found = spaceOf(dep, args.componentId).findDoc(id);
        if (!found || found.name !== args.table) throw new Error(`Uncaught Error: Document ${id} not found`);
        for (const [k, v] of Object.entries(args.fields)) {
          if (v === undefined || v === null) delete found.doc[k];
          else found.doc[k] = v;
        }
      }
      return { success: true };
    },
    "_system/frontend/deleteDocuments": (args) => {
      for (const { id, tableName } of args.toDelete) spaceOf(dep, args.componentId).table(tableName).docs.delete(id);
      return { success: true };
    },
  };
}

const actions = (dep) => ({ "test:shout": (args) => String(args.text ?? "").toUpperCase() });

// Logs a system call a client asked for (not its re-runs) with the component it names.
function logCall(dep, udfPath, argsJson) {
  const component = dep.components.get(argsJson?.componentId ?? argsJson?.tableNamespace);
  if (component && String(udfPath).startsWith("_system/")) component.calls.push({ udfPath: String(udfPath).replace(/:default$/, ""), args: argsJson });
}

// Runs a function; gives {value} or {error, data?} in Convex JSON.
function run(dep, kind, path, argsJson, identity) {
  const fns = kind === "query" ? queries(dep) : kind === "mutation" ? mutations(dep) : actions(dep);
  const name = canonical(path);
  const fn = fns[name] ?? fns[name.replace(/:default$/, "")];
  try {
    if (!fn) throw new Error(`Could not find public function for '${name}'. Did you forget to run \`npx convex dev\`?`);
    if (name.startsWith("_system/")) requireAdmin(identity);
    const scripted = kind === "query" ? dep.queryReplies.get(name.replace(/:default$/, "")) : undefined;
    if (scripted) {
      if (scripted.error !== undefined) throw new Error(scripted.error);
      return { value: scripted.value ?? null };
    }
    const cannedFor = kind === "mutation" ? dep.components.get(argsJson?.componentId)?.nextResults : undefined;
    const canned = cannedFor?.get(name.replace(/:default$/, ""));
    if (canned !== undefined) {
      cannedFor.delete(name.replace(/:default$/, ""));
      return { value: canned };
    }
    const args = jsonToConvex(argsJson ?? {});
    return { value: convexToJson(fn(args, identity) ?? null) };
  } catch (e) {
    if (e instanceof AppError) return { error: "Uncaught ConvexError: " + JSON.stringify(convexToJson(e.data)), data: convexToJson(e.data) };
    return { error: e.message };
  }
}

// ---- sync protocol ----

function send(conn, message) {
  if (conn.ws.readyState === 1) conn.ws.send(typeof message === "string" ? message : JSON.stringify(message));
}

function fatal(conn, error) {
  send(conn, { type: "FatalError", error });
  conn.ws.close(1011, "FatalError");
}

function versionOf(conn) {
  return { querySet: conn.querySet, identity: conn.identity, ts: u64(conn.ts) };
}

// Re-runs this connection's queries and sends one Transition with the changed results
// (`force`: these query ids count as changed).
function transition(conn, force = new Set(), removed = [], startVersion = versionOf(conn)) {
  const modifications = [];
  for (const [queryId, q] of conn.queries) {
    const result = run(conn.dep, "query", q.udfPath, q.args[0], conn.identityInfo);
    const text = JSON.stringify(result);
    if (text === q.last && !force.has(queryId)) continue;
    q.last = text;
    modifications.push(result.error === undefined
      ? { type: "QueryUpdated", queryId, value: result.value, logLines: [], journal: null }
      : { type: "QueryFailed", queryId, errorMessage: result.error, ...(result.data !== undefined ? { errorData: result.data } : {}), logLines: [], journal: null });
  }
  for (const queryId of removed) modifications.push({ type: "QueryRemoved", queryId });
  conn.ts = conn.dep.ts;
  send(conn, { type: "Transition", startVersion, endVersion: versionOf(conn), modifications });
}

function onMessage(conn, text) {
  let m;
  try { m = JSON.parse(text); } catch { return fatal(conn, "Malformed message"); }
  const dep = conn.dep;
  switch (m.type) {
    case "Connect":
      conn.connected = true;
      conn.clientTs = m.clientTs;
      return;
    case "Authenticate": {
      if (m.baseVersion !== conn.identity) return fatal(conn, `Invalid identity base version ${m.baseVersion}, expected ${conn.identity}`);
      const start = versionOf(conn);
      if (m.tokenType === "Admin") {
        if (!isAdminKey(m.value)) {
          send(conn, { type: "AuthError", error: "The provided admin key was invalid for this instance", baseVersion: m.baseVersion, authUpdateAttempted: true });
          conn.ws.close(1000, "AuthError");
          return;
        }
        conn.identityInfo = { admin: true };
        dep.authenticated++;
      } else if (m.tokenType === "None") {
        conn.identityInfo = { admin: false };
      } else if (m.tokenType === "User" && typeof m.value === "string" && m.value.startsWith("user-token:")) {
        conn.identityInfo = { admin: false, user: m.value.slice("user-token:".length) };
      } else {
        send(conn, { type: "AuthError", error: "Could not verify the user token", baseVersion: m.baseVersion, authUpdateAttempted: true });
        conn.ws.close(1000, "AuthError");
        return;
      }
      conn.identity = m.baseVersion + 1;
      return transition(conn, new Set(conn.queries.keys()), [], start);
    }
    case "ModifyQuerySet": {
      if (m.baseVersion !== conn.querySet) return fatal(conn, `Invalid query set base version ${m.baseVersion}, expected ${conn.querySet}`);
      const start = versionOf(conn);
      const added = new Set();
      const removed = [];
      for (const mod of m.modifications) {
        if (mod.type === "Add") {
          logCall(dep, mod.udfPath, mod.args?.[0]);
          conn.queries.set(mod.queryId, { udfPath: mod.udfPath, args: mod.args, last: undefined });
          added.add(mod.queryId);
        } else if (mod.type === "Remove") {
          conn.queries.delete(mod.queryId);
          removed.push(mod.queryId);
        }
      }
      conn.querySet = m.newVersion;
      return transition(conn, added, removed, start);
    }
    case "Mutation":
    case "Action": {
      const kind = m.type === "Mutation" ? "mutation" : "action";
      logCall(dep, m.udfPath, m.args?.[0]);
      const args = m.args?.[0];
      const hookAt = dep.nextReplies.findIndex((h) => (h.table !== undefined ? h.table === args?.table : h.name === args?.name));
      const hook = hookAt >= 0 ? dep.nextReplies.splice(hookAt, 1)[0] : null;
      // A failed mutation is rolled back whole: nothing written, no new ts, no transition.
      const result = hook?.kind === "fail"
        ? { error: hook.message ?? "Uncaught Error: refused" }
        : run(dep, kind, m.udfPath, m.args?.[0], conn.identityInfo);
      if (kind === "mutation" && result.error === undefined) dep.ts += 1n;
      let reply = result.error === undefined
        ? { type: `${m.type}Response`, requestId: m.requestId, success: true, result: result.value, logLines: [], ...(kind === "mutation" ? { ts: u64(dep.ts) } : {}) }
        : { type: `${m.type}Response`, requestId: m.requestId, success: false, result: result.error, logLines: [], ...(result.data !== undefined ? { errorData: result.data } : {}) };
      const answer = () => {
        if (hook?.kind === "garbage") send(conn, "{not json");
        else if (hook?.kind === "malformed") send(conn, { type: reply.type, requestId: reply.requestId, success: "yes" });
        else send(conn, reply);
      };
      const update = () => {
        if (kind === "mutation" && result.error === undefined) for (const other of dep.connections) transition(other);
      };
      if (hook?.kind === "delay") setTimeout(() => { answer(); update(); }, hook.ms ?? 500);
      // The official client resolves a mutation at the first transition after its reply that
      // reaches the reply's ts: one follows the released reply, as a deployment's next would.
      else if (hook?.kind === "update-first") { update(); dep.held.push(() => { answer(); update(); }); }
      else if (hook?.kind === "reply-first") { answer(); dep.held.push(update); }
      else { answer(); update(); }
      return;
    }
    case "Event":
      return;
    default:
      return fatal(conn, `Unknown message type ${m.type}`);
  }
}

// ---- HTTP ----

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => resolve(Buffer.concat(chunks)));
  });
}

function reply(res, status, body, contentType = "application/json") {
  res.writeHead(status, { "Content-Type": contentType });
  res.end(typeof body === "string" ? body : JSON.stringify(body));
}

// A small `ctx.db` for test-function source: query(table).withIndex(name, q => ...).filter(q => ...)
// .order(o).take(n) / first() / collect(), and get(id).
function makeDb(dep) {
  const field = (name) => ({ field: name });
  const q = {
    field,
    eq: (a, b) => ({ op: "eq", a, b }), neq: (a, b) => ({ op: "neq", a, b }),
    gt: (a, b) => ({ op: "gt", a, b }), gte: (a, b) => ({ op: "gte", a, b }),
    lt: (a, b) => ({ op: "lt", a, b }), lte: (a, b) => ({ op: "lte", a, b }),
    and: (...xs) => ({ op: "and", xs }), or: (...xs) => ({ op: "or", xs }),
  };
  const evaluate = (e, doc) => {
    if (e && typeof e === "object" && "field" in e) return doc[e.field];
    if (e && typeof e === "object" && e.op) {
      if (e.op === "and") return e.xs.every((x) => evaluate(x, doc));
      if (e.op === "or") return e.xs.some((x) => evaluate(x, doc));
      const c = compare(evaluate(e.a, doc), evaluate(e.b, doc));
      return { eq: c === 0, neq: c !== 0, gt: c > 0, gte: c >= 0, lt: c < 0, lte: c <= 0 }[e.op];
    }
    return e;
  };
  const query = (table) => {
    let docs = [...dep.table(table).docs.values()].sort((a, b) => compare(a._creationTime, b._creationTime));
    const range = {
      eq: (f, v) => { docs = docs.filter((d) => compare(d[f], v) === 0); return range; },
      gt: (f, v) => { docs = docs.filter((d) => compare(d[f], v) > 0); return range; },
      gte: (f, v) => { docs = docs.filter((d) => compare(d[f], v) >= 0); return range; },
      lt: (f, v) => { docs = docs.filter((d) => compare(d[f], v) < 0); return range; },
      lte: (f, v) => { docs = docs.filter((d) => compare(d[f], v) <= 0); return range; },
    };
    const chain = {
      withIndex: (name, fn) => { if (fn) fn(range); return chain; },
      filter: (fn) => { const e = fn(q); docs = docs.filter((d) => evaluate(e, d)); return chain; },
      order: (o) => { if (o === "desc") docs.reverse(); return chain; },
      take: async (n) => docs.slice(0, n),
      first: async () => docs[0] ?? null,
      unique: async () => docs[0] ?? null,
      collect: async () => docs,
    };
    return chain;
  };
  return { query, get: async (id) => dep.findDoc(id)?.doc ?? null };
}

async function runTestFunction(dep, body) {
  const request = JSON.parse(body.toString("utf8"));
  if (!isAdminKey(request.adminKey)) return { status: 401, body: { code: "BadAdminKey", message: "The provided admin key was invalid for this instance" } };
  const source = String(request.bundle?.source ?? "")
    .replace(/^\s*import[^;\n]*;?\s*$/gm, "")
    .replace(/export\s+default\s+/, "module.exports.default = ");
  const module = { exports: {} };
  const define = (spec) => ({ handler: typeof spec === "function" ? spec : spec.handler });
  const context = vm.createContext({ module, exports: module.exports, query: define, internalQuery: define, console: { log() {} } });
  try {
    vm.runInContext(source, context, { timeout: 2000 });
    const fn = module.exports.default;
    if (!fn || typeof fn.handler !== "function") throw new Error("Uncaught Error: testQuery.js has no default export");
    const args = jsonToConvex(request.args ?? {});
    const value = await fn.handler({ db: makeDb(dep) }, args);
    return { status: 200, body: { status: "success", value: convexToJson(value ?? null), logLines: [] } };
  } catch (e) {
    // Errors thrown inside the context come from its own realm: not `instanceof Error` here.
    const message = typeof e?.message === "string" ? e.message : String(e);
    return { status: 200, body: { status: "error", errorMessage: message.startsWith("Uncaught") ? message : `Uncaught Error: ${message}`, logLines: [] } };
  }
}

async function onRequest(req, res) {
  const dep = deployments[req.socket.localAddress.replace(/^::ffff:/, "")];
  if (!dep) return reply(res, 404, { code: "NoDeployment" });
  const url = new URL(req.url, "https://x");
  // The request target as the client sent it: "//api/x" is no URL's host here.
  const rawPath = req.url.split("?")[0];
  const body = await readBody(req);
  const json = () => (body.length ? JSON.parse(body.toString("utf8")) : {});
  if (rawPath.endsWith("/api/run_test_function"))
    dep.testFunctionRequests.push({ requestLine: `${req.method} ${req.url} HTTP/${req.httpVersion}`, body: body.toString("utf8") });
  try {
    if (onManagementRequest(req, res, url, body) !== false) return;
    switch (rawPath) {
      case "/_test/stats":
      {
        const client = url.searchParams.get("client");
        const name = url.searchParams.get("name");
        const mine = [...dep.connections].filter((c) => client === null || c.client === client);
        const counted = (q) => name === null || (Array.isArray(q.args) && q.args[0]?.name === name);
        return reply(res, 200, {
          connections: mine.length, connects: client === null ? dep.connects : dep.clients.get(client) ?? 0,
          queries: mine.reduce((n, c) => n + [...c.queries.values()].filter(counted).length, 0), lastClient: dep.lastClient,
          authenticated: dep.authenticated, testFunctionBodies: dep.testFunctionBodies,
          testFunctionRequests: dep.testFunctionRequests,
        });
      }
      case "/_test/drop": {
        const client = json().client;
        for (const c of dep.connections) if (client === undefined || c.client === client) c.ws.terminate();
        return reply(res, 200, { dropped: true });
      }
      case "/_test/component": {
        const { path, schema, tables } = json();
        return reply(res, 200, { id: addComponent(dep, path, schema, tables).id });
      }
      case "/_test/component-reply": {
        const { componentId, udfPath, value } = json();
        dep.components.get(componentId)?.nextResults.set(udfPath, value);
        return reply(res, 200, {});
      }
      case "/_test/fail-components":
        dep.failComponents = json().fail !== false;
        return reply(res, 200, {});
      case "/_test/calls":
        return reply(res, 200, { calls: dep.components.get(json().componentId)?.calls ?? [] });
      case "/_test/resend": {
        // Sends the current results of the queries on this table again, unchanged, as a
        // deployment may after a reconnect.
        const table = json().table;
        for (const c of dep.connections) {
          const force = new Set([...c.queries].filter(([, q]) => q.args?.[0]?.table === table).map(([id]) => id));
          if (force.size) transition(c, force);
        }
        return reply(res, 200, {});
      }
      case "/_test/deployment":
        return reply(res, 200, { address: await addDeployment() });
      case "/_test/query-reply": {
        const { udfPath, ...answer } = json();
        if (answer.value === undefined && answer.error === undefined) dep.queryReplies.delete(udfPath);
        else dep.queryReplies.set(udfPath, answer);
        return reply(res, 200, {});
      }
      case "/_test/reply-next":
        dep.nextReplies.push(json());
        return reply(res, 200, {});
      case "/_test/release":
        for (const owed of dep.held.splice(0)) owed();
        return reply(res, 200, {});
      case "/_test/test-function-reply":
        dep.nextTestFunctionReply = json();
        return reply(res, 200, {});
      case "/_test/reset":
        for (const c of dep.connections) c.ws.terminate();
        dep.reset();
        return reply(res, 200, {});
      case "/api/run_test_function": {
        dep.testFunctionBodies.push(body.toString("utf8"));
        const canned = dep.nextTestFunctionReply && body.toString("utf8").includes(dep.nextTestFunctionReply.match) ? dep.nextTestFunctionReply : null;
        if (canned) dep.nextTestFunctionReply = null;
        if (canned) return reply(res, canned.status ?? 200, canned.body ?? "", canned.contentType ?? "application/json");
        const result = await runTestFunction(dep, body);
        return reply(res, result.status, result.body);
      }
      case "/api/query":
      case "/api/mutation":
      case "/api/action": {
        const request = json();
        const auth = req.headers.authorization ?? "";
        const identity = { admin: auth.startsWith("Convex ") && isAdminKey(auth.slice(7)) };
        if (auth.startsWith("Convex ") && !identity.admin) return reply(res, 401, { code: "BadAdminKey", message: "The provided admin key was invalid for this instance" });
        const kind = url.pathname.slice(5);
        const result = run(dep, kind, request.path, request.args?.[0], identity);
        if (kind === "mutation" && result.error === undefined) {
          dep.ts += 1n;
          for (const c of dep.connections) transition(c);
        }
        return result.error === undefined
          ? reply(res, 200, { status: "success", value: result.value, logLines: [] })
          : reply(res, 560, { status: "error", errorMessage: result.error, ...(result.data !== undefined ? { errorData: result.data } : {}), logLines: [] });
      }
      default:
        return reply(res, 404, { code: "NotFound", message: `No route ${rawPath}` });
    }
  } catch (e) {
    return reply(res, 400, { code: "BadRequest", message: String(e.message ?? e) });
  }
}

// ---- the management API ----

const apiReplies = new Map();
const apiRequests = new Map();
const seedDeployments = [
  { name: "127.0.0.1", createTime: 1700000000000, deploymentType: "dev" },
  { name: "127.0.0.3", createTime: 1700000000001, deploymentType: "preview", previewIdentifier: "feature-x" },
  { name: "127.0.0.2", createTime: 1700000000002, deploymentType: "prod" },
];

function onManagementRequest(req, res, url, body) {
  if (url.pathname === "/_test/api-reply") {
    const canned = JSON.parse(body.toString("utf8"));
    apiReplies.set(String(canned.projectId), canned);
    return reply(res, 200, {});
  }
  if (url.pathname === "/_test/api-requests") {
    const projectId = String(JSON.parse(body.toString("utf8")).projectId);
    return reply(res, 200, { requests: apiRequests.get(projectId) ?? [] });
  }
  if (url.pathname === "/_test/project-token") {
    const registered = JSON.parse(body.toString("utf8"));
    projectTokens.set(registered.token, registered.details);
    return reply(res, 200, {});
  }
  const bearer = (req.headers.authorization ?? "").replace(/^Bearer /, "");
  if (url.pathname === "/v1/token_details") {
    if (req.method !== "GET") return reply(res, 405, { message: "Method not allowed" });
    const details = projectTokens.get(bearer);
    return details ? reply(res, 200, details) : reply(res, 401, { message: "Unauthorized" });
  }
  const match = /^\/v1\/projects\/(-?\d+)\/list_deployments$/.exec(url.pathname);
  if (!match) return false;
  const projectId = match[1];
  if (!apiRequests.has(projectId)) apiRequests.set(projectId, []);
  apiRequests.get(projectId).push({ method: req.method, authorization: req.headers.authorization ?? null,
    userAgent: req.headers["user-agent"] ?? null, contentType: req.headers["content-type"] ?? null });
  const canned = apiReplies.get(projectId);
  if (canned) {
    apiReplies.delete(projectId);
    res.writeHead(canned.status ?? 200, { "Content-Type": canned.contentType ?? "application/json" });
    return res.end(canned.bodyBase64 !== undefined ? Buffer.from(canned.bodyBase64, "base64") : canned.body ?? "");
  }
  if (req.method !== "GET") return reply(res, 405, { message: "Method not allowed" });
  if (!(req.headers.authorization ?? "").startsWith("Bearer ") || !isAdminKey(bearer)) return reply(res, 401, { message: "Unauthorized" });
  return reply(res, 200, seedDeployments.map((d) => ({ ...d, projectId: Number(projectId) })));
}

// ---- start ----

// Listens for one deployment's address; calls `ready` once it does.
function serve(address, ready) {
  const server = https.createServer(tls, (req, res) => void onRequest(req, res));
  const wss = new WebSocketServer({ noServer: true });
  server.on("upgrade", (req, socket, head) => {
    const dep = deployments[address];
    if (!/^\/api\/[^/]+\/sync$/.test(new URL(req.url, "https://x").pathname)) {
      socket.end("HTTP/1.1 400 Bad Request\r\n\r\n");
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const client = req.headers["convex-client"] ?? null;
      dep.lastClient = client;
      dep.clients.set(client, (dep.clients.get(client) ?? 0) + 1);
      const conn = { ws, dep, client, querySet: 0, identity: 0, ts: 0n, queries: new Map(), identityInfo: { admin: false } };
      dep.connections.add(conn);
      dep.connects++;
      const ping = setInterval(() => send(conn, { type: "Ping" }), 5000);
      ws.on("message", (data) => onMessage(conn, data.toString("utf8")));
      ws.on("close", () => { clearInterval(ping); dep.connections.delete(conn); });
      ws.on("error", () => {});
    });
  });
  server.on("error", (e) => {
    process.stderr.write(`convex double: ${address}:${port}: ${e.message}\n`);
    process.exit(3);
  });
  server.listen(port, address, ready);
}

let listening = 0;
const seeded = Object.keys(deployments);
for (const address of seeded) {
  serve(address, () => {
    if (++listening === seeded.length) process.stdout.write(`listening ${port}\n`);
  });
}

// Fresh deployments take 127.0.0.10 to 127.0.0.99, which the test certificate names, in turn:
// after the last one the first is given again with new state (a test repeated many times is
// long done with it by then).
let nextFresh = 10;
const served = new Set();
function addDeployment() {
  const address = `127.0.0.${nextFresh}`;
  nextFresh = nextFresh === 99 ? 10 : nextFresh + 1;
  deployments[address] = new Deployment(`fresh-${address}`);
  if (served.has(address)) return Promise.resolve(address);
  served.add(address);
  return new Promise((resolve) => serve(address, () => resolve(address)));
}
