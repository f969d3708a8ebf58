'use strict';
// An in-memory MongoDB server on loopback for the tests: the wire protocol (OP_QUERY
// handshake, OP_MSG), SCRAM-SHA-256 for one user and the commands the driver and pymongo use.
// Documents keep their exact BSON kinds and their key order (as Maps: a JavaScript object puts
// keys that look like numbers first); filters run through mingo on a plain copy.
//
//   node server.js --port P --user U --password W [--seed chinook.json] [--log FILE]

const net = require('net');
const fs = require('fs');
const crypto = require('crypto');
const { BSON, EJSON, Long, ObjectId, Int32, Double, Decimal128, Binary, Timestamp, BSONRegExp } = require('bson');
const { Query } = require('mingo');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const port = Number(args.port || 27017);
const user = { name: args.user || 'vorn', password: args.password || '' };
const logFile = args.log;

const OP_REPLY = 1, OP_QUERY = 2004, OP_MSG = 2013;
const MAX_BSON = 16 * 1024 * 1024;

// databases: name -> Map(collection name -> [{ doc, plain, bytes }])
const databases = new Map();
// A server always has these; they hold the collections a fresh server has.
const systemDatabases = { admin: ['system.version'], config: ['system.sessions'], local: ['startup_log'] };
const cursors = new Map();
let nextCursor = 1n;
let nextConnection = 1;
let nextRequest = 1;

function database(name, create) {
  if (!databases.has(name) && create) databases.set(name, new Map());
  return databases.get(name);
}
function collection(db, name, create) {
  const d = database(db, create);
  if (!d) return undefined;
  if (!d.has(name) && create) d.set(name, []);
  return d.get(name);
}

// The comparable plain form of a stored value: numbers of every kind become numbers, the
// kinds mingo cannot compare become tagged texts that order as the server orders them.
function plain(value) {
  if (value === null || value === undefined) return value;
  if (Array.isArray(value)) return value.map(plain);
  if (value instanceof Map) {
    const out = {};
    for (const [key, member] of value) out[key] = plain(member);
    return out;
  }
  if (value instanceof Date || value instanceof RegExp) return value;
  if (typeof value !== 'object') return value;
  switch (value._bsontype) {
    case 'Int32': case 'Double': return value.valueOf();
    case 'Long': return Number(value.toBigInt());
    case 'Decimal128': return parseFloat(value.toString());
    case 'ObjectId': case 'ObjectID': return '\u0000oid:' + value.toHexString();
    // A server compares the subtype before the bytes: UUID and generic bytes never match.
    case 'Binary': return '\u0000bin:' + value.sub_type + ':' + Buffer.from(value.buffer).toString('base64');
    case 'Timestamp': return Number(value.toBigInt ? value.toBigInt() : value.toNumber());
    case 'BSONRegExp': return new RegExp(value.pattern, value.options.replace(/[^imsu]/g, ''));
    case 'Code': return '\u0000code:' + value.code;
    case 'MinKey': return -Infinity;
    case 'MaxKey': return Infinity;
    case 'BSONSymbol': return value.value;
  }
  const out = {};
  for (const key of Object.keys(value)) out[key] = plain(value[key]);
  return out;
}

function typeRank(v) {
  if (v === undefined || v === null) return 1;
  if (typeof v === 'number') return 2;
  if (typeof v === 'string') return 3;
  if (Array.isArray(v)) return 5;
  if (typeof v === 'boolean') return 7;
  if (v instanceof Date) return 8;
  if (typeof v === 'object') return 4;
  return 9;
}
function compare(a, b) {
  const ra = typeRank(a), rb = typeRank(b);
  if (ra !== rb) return ra - rb;
  if (ra === 1) return 0;
  if (ra === 8) return a.getTime() - b.getTime();
  if (ra === 2 || ra === 7) return a < b ? -1 : a > b ? 1 : 0;
  const sa = ra === 3 ? a : JSON.stringify(a), sb = ra === 3 ? b : JSON.stringify(b);
  return sa < sb ? -1 : sa > sb ? 1 : 0;
}
function path(doc, key) {
  let v = doc;
  for (const part of key.split('.')) { if (v === null || typeof v !== 'object') return undefined; v = v[part]; }
  return v;
}

// ---- Documents in key order ---------------------------------------------------------------

const readOptions = { promoteValues: false, promoteLongs: false, promoteBuffers: false, bsonRegExp: true };

// The size of an element's value at `at`, by its BSON type.
function valueSize(buffer, type, at) {
  switch (type) {
    case 0x01: case 0x09: case 0x11: case 0x12: return 8;
    case 0x02: case 0x0d: case 0x0e: return 4 + buffer.readInt32LE(at);
    case 0x03: case 0x04: case 0x0f: return buffer.readInt32LE(at);
    case 0x05: return 5 + buffer.readInt32LE(at);
    case 0x06: case 0x0a: case 0x7f: case 0xff: return 0;
    case 0x07: return 12;
    case 0x08: return 1;
    case 0x0b: { const end = buffer.indexOf(0, buffer.indexOf(0, at) + 1); return end + 1 - at; }
    case 0x0c: return 4 + buffer.readInt32LE(at) + 12;
    case 0x10: return 4;
    case 0x13: return 16;
  }
  throw new Error('unknown BSON type ' + type);
}

// A BSON document as a Map in its stored order (arrays as arrays), the other values as the
// bson package reads them.
function readOrdered(buffer, isArray) {
  buffer = Buffer.from(buffer.buffer, buffer.byteOffset, buffer.length);
  const out = isArray ? [] : new Map();
  let at = 4;
  const end = buffer.readInt32LE(0) - 1;
  while (at < end) {
    const type = buffer[at];
    const keyEnd = buffer.indexOf(0, at + 1);
    const key = buffer.toString('utf8', at + 1, keyEnd);
    const start = keyEnd + 1;
    const size = valueSize(buffer, type, start);
    let value;
    if (type === 0x03 || type === 0x04) {
      value = readOrdered(buffer.subarray(start, start + size), type === 0x04);
    } else {
      const single = Buffer.alloc(4 + 3 + size + 1);
      single.writeInt32LE(single.length, 0);
      single[4] = type;
      single[5] = 0x76; // "v"
      buffer.copy(single, 7, start, start + size);
      value = BSON.deserialize(single, readOptions).v;
    }
    if (isArray) out.push(value); else out.set(key, value);
    at = start + size;
  }
  return out;
}

// The plain object form of an ordered value, for messages and the command logic.
function objectOf(value) {
  if (Array.isArray(value)) return value.map(objectOf);
  if (value instanceof Map) {
    const out = {};
    for (const [key, member] of value) out[key] = objectOf(member);
    return out;
  }
  return value;
}

function matcher(filter) {
  const query = new Query(plain(filter || {}));
  return (entry) => query.test(entry.plain);
}
// `doc` is a Map.
function entryOf(doc) { return { doc, plain: plain(doc), bytes: BSON.serialize(doc) }; }
function sameBytes(a, b) { return Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0; }

function error(code, codeName, errmsg) { return { ok: 0, errmsg, code, codeName }; }
const hex = (id) => plain(id);

function hello(body, connection) {
  const reply = {
    helloOk: true, ismaster: true, isWritablePrimary: true, maxBsonObjectSize: MAX_BSON,
    maxMessageSizeBytes: 48000000, maxWriteBatchSize: 100000, localTime: new Date(),
    logicalSessionTimeoutMinutes: 30, connectionId: connection.id,
    minWireVersion: new Int32(0), maxWireVersion: new Int32(9), readOnly: false, ok: 1,
  };
  if (body.saslSupportedMechs !== undefined) reply.saslSupportedMechs = ['SCRAM-SHA-256'];
  return reply;
}

// ---- SCRAM-SHA-256 -----------------------------------------------------------------------

const hmac = (key, text) => crypto.createHmac('sha256', key).update(text).digest();
const sha256 = (data) => crypto.createHash('sha256').update(data).digest();
// The server's salt length for SHA-256, which libmongoc checks.
const salt = crypto.randomBytes(28);
const iterations = 4096;
const salted = crypto.pbkdf2Sync(Buffer.from(user.password.normalize('NFKC'), 'utf8'), salt, iterations, 32, 'sha256');
const storedKey = sha256(hmac(salted, 'Client Key'));
const serverKey = hmac(salted, 'Server Key');
const authFailed = () => error(18, 'AuthenticationFailed', 'Authentication failed.');
const unescapeName = (n) => n.replace(/=2C/g, ',').replace(/=3D/g, '=');

function saslStart(body, connection) {
  if (body.mechanism !== 'SCRAM-SHA-256') return error(2, 'BadValue', 'Unsupported mechanism ' + body.mechanism);
  const text = Buffer.from(body.payload.buffer).toString('utf8');
  const bare = text.replace(/^[^,]*,[^,]*,/, '');
  const fields = Object.fromEntries(bare.split(',').map((p) => [p[0], p.slice(2)]));
  const nonce = fields.r + crypto.randomBytes(18).toString('base64');
  const first = `r=${nonce},s=${salt.toString('base64')},i=${iterations}`;
  connection.sasl = { user: unescapeName(fields.n || ''), bare, first, nonce, db: body.$db };
  return { conversationId: new Int32(1), done: false, payload: new Binary(Buffer.from(first)), ok: 1 };
}

function saslContinue(body, connection) {
  const sasl = connection.sasl;
  if (!sasl) return error(17, 'ProtocolError', 'No SASL session state found');
  if (sasl.verified) {
    connection.sasl = undefined;
    return { conversationId: new Int32(1), done: true, payload: new Binary(Buffer.alloc(0)), ok: 1 };
  }
  const text = Buffer.from(body.payload.buffer).toString('utf8');
  const withoutProof = text.replace(/,p=[^,]*$/, '');
  const fields = Object.fromEntries(text.split(',').map((p) => [p[0], p.slice(2)]));
  const authMessage = `${sasl.bare},${sasl.first},${withoutProof}`;
  const signature = hmac(storedKey, authMessage);
  const proof = Buffer.from(fields.p || '', 'base64');
  if (sasl.user !== user.name || fields.r !== sasl.nonce || proof.length !== signature.length) {
    connection.sasl = undefined;
    return authFailed();
  }
  const clientKey = Buffer.alloc(proof.length);
  for (let i = 0; i < proof.length; ++i) clientKey[i] = proof[i] ^ signature[i];
  if (!crypto.timingSafeEqual(sha256(clientKey), storedKey)) {
    connection.sasl = undefined;
    return authFailed();
  }
  connection.authenticated = true;
  const final = 'v=' + hmac(serverKey, authMessage).toString('base64');
  const skipEmpty = body.options && body.options.skipEmptyExchange;
  if (skipEmpty) connection.sasl = undefined; else sasl.verified = true;
  return { conversationId: new Int32(1), done: !!skipEmpty, payload: new Binary(Buffer.from(final)), ok: 1 };
}

// ---- Commands ------------------------------------------------------------------------------

const BATCH = 101;

function batch(cursor, size) {
  const out = [];
  while (out.length < size && cursor.position < cursor.docs.length) out.push(cursor.docs[cursor.position++]);
  return out;
}

function find(body, db) {
  const docs = collection(db, body.find, false) || [];
  let rows = docs.filter(matcher(body.filter));
  if (body.sort && Object.keys(body.sort).length) {
    const keys = Object.entries(plain(body.sort));
    rows = rows.map((e, i) => [e, i]).sort(([a, i], [b, j]) => {
      for (const [k, dir] of keys) { const c = compare(path(a.plain, k), path(b.plain, k)); if (c) return dir < 0 ? -c : c; }
      return i - j;
    }).map(([e]) => e);
  }
  const skip = Number(plain(body.skip) || 0);
  let limit = Number(plain(body.limit) || 0);
  const single = body.singleBatch || limit < 0;
  limit = Math.abs(limit);
  rows = rows.slice(skip, limit ? skip + limit : undefined).map((e) => e.doc);
  const cursor = { docs: rows, position: 0, ns: `${db}.${body.find}` };
  const size = body.batchSize !== undefined ? Number(plain(body.batchSize)) || BATCH : BATCH;
  const firstBatch = batch(cursor, size);
  let id = 0n;
  if (!single && cursor.position < rows.length) { id = nextCursor++; cursors.set(id, cursor); }
  return { cursor: { firstBatch, id: Long.fromBigInt(id), ns: cursor.ns }, ok: 1 };
}

function getMore(body) {
  const id = BigInt(body.getMore.toString());
  const cursor = cursors.get(id);
  if (!cursor) return error(43, 'CursorNotFound', `cursor id ${id} not found`);
  const size = body.batchSize !== undefined ? Number(plain(body.batchSize)) || BATCH : cursor.docs.length;
  const nextBatch = batch(cursor, size);
  let out = id;
  if (cursor.position >= cursor.docs.length) { cursors.delete(id); out = 0n; }
  return { cursor: { nextBatch, id: Long.fromBigInt(out), ns: cursor.ns }, ok: 1 };
}

function killCursors(body) {
  const killed = [], notFound = [];
  for (const raw of body.cursors || []) {
    const id = BigInt(raw.toString());
    (cursors.delete(id) ? killed : notFound).push(Long.fromBigInt(id));
  }
  return { cursorsKilled: killed, cursorsNotFound: notFound, cursorsAlive: [], cursorsUnknown: [], ok: 1 };
}

// An "_id" first when the document has none, as a server adds it.
function withId(doc) {
  if (doc.has('_id')) return doc;
  return new Map([['_id', new ObjectId()], ...doc]);
}

function duplicate(db, coll, id) {
  return { code: 11000, errmsg: `E11000 duplicate key error collection: ${db}.${coll} index: _id_ dup key: { _id: ${EJSON.stringify(objectOf(id))} }` };
}

function insert(body, db, ordered) {
  const docs = collection(db, body.insert, true);
  const writeErrors = [];
  let n = 0;
  const stopAtError = body.ordered !== false;
  (ordered.get('documents') || []).forEach((raw, index) => {
    if (stopAtError && writeErrors.length) return;
    const doc = withId(raw);
    const id = hex(doc.get('_id'));
    if (docs.some((e) => compare(e.plain._id, id) === 0 && typeRank(e.plain._id) === typeRank(id))) {
      writeErrors.push({ index: new Int32(index), ...duplicate(db, body.insert, doc.get('_id')) });
      return;
    }
    docs.push(entryOf(doc));
    ++n;
  });
  const reply = { n: new Int32(n), ok: 1 };
  if (writeErrors.length) reply.writeErrors = writeErrors;
  return reply;
}

function update(body, db, ordered) {
  let n = 0, nModified = 0;
  const writeErrors = [], upserted = [];
  const statements = ordered.get('updates') || [];
  (body.updates || []).forEach((u, index) => {
    if (writeErrors.length && body.ordered !== false) return;
    const replacement = statements[index].get('u');
    if ([...replacement.keys()].some((k) => k.startsWith('$'))) {
      writeErrors.push({ index: new Int32(index), code: 9, errmsg: 'this server only replaces whole documents' });
      return;
    }
    // Nothing is created for an update that matches nothing and inserts nothing.
    const docs = collection(db, body.update, !!u.upsert) || [];
    const matches = docs.filter(matcher(u.q));
    const targets = u.multi ? matches : matches.slice(0, 1);
    if (!targets.length) {
      if (u.upsert) {
        const doc = withId(replacement);
        docs.push(entryOf(doc));
        upserted.push({ index: new Int32(index), _id: doc.get('_id') });
        ++n;
      }
      return;
    }
    for (const target of targets) {
      const storedId = target.doc.get('_id');
      if (replacement.has('_id') && !sameBytes(BSON.serialize({ _id: replacement.get('_id') }), BSON.serialize({ _id: storedId }))) {
        writeErrors.push({ index: new Int32(index), code: 66, errmsg: `After applying the update, the (immutable) field '_id' was found to have been altered to _id: ${EJSON.stringify(objectOf(replacement.get('_id')))}` });
        return;
      }
      const next = entryOf(new Map([['_id', storedId], ...[...replacement].filter(([key]) => key !== '_id')]));
      ++n;
      if (!sameBytes(next.bytes, target.bytes)) { ++nModified; Object.assign(target, next); }
    }
  });
  const reply = { n: new Int32(n), nModified: new Int32(nModified), ok: 1 };
  if (upserted.length) reply.upserted = upserted;
  if (writeErrors.length) reply.writeErrors = writeErrors;
  return reply;
}

function remove(body, db) {
  const docs = collection(db, body.delete, false) || [];
  let n = 0;
  for (const d of body.deletes || []) {
    const test = matcher(d.q);
    const limit = Number(plain(d.limit) || 0);
    for (let i = 0; i < docs.length;) {
      if ((limit === 0 || n < limit) && test(docs[i])) { docs.splice(i, 1); ++n; if (limit && n >= limit) break; } else ++i;
    }
  }
  return { n: new Int32(n), ok: 1 };
}

const open = new Set(['hello', 'ismaster', 'ping', 'buildinfo', 'saslstart', 'saslcontinue', 'endsessions']);

// A server lists a database while it holds a collection, and always its system databases.
function listDatabases() {
  const names = [...databases.keys()].filter((name) => databases.get(name).size > 0).sort();
  return {
    databases: names.map((name) => ({ name, sizeOnDisk: 8192 * databases.get(name).size, empty: false })),
    totalSize: 8192 * names.length, ok: 1,
  };
}

function run(body, connection, ordered) {
  const name = Object.keys(body)[0] || '';
  const lower = name.toLowerCase();
  const db = body.$db || 'admin';
  if (!open.has(lower) && !connection.authenticated && user.password)
    return error(13, 'Unauthorized', `command ${name} requires authentication`);
  switch (lower) {
    case 'hello': case 'ismaster': return hello(body, connection);
    case 'ping': return { ok: 1 };
    case 'buildinfo': return { version: '4.4.0', versionArray: [4, 4, 0, 0], maxBsonObjectSize: MAX_BSON, ok: 1 };
    case 'saslstart': return saslStart(body, connection);
    case 'saslcontinue': return saslContinue(body, connection);
    case 'endsessions': return { ok: 1 };
    case 'listdatabases': return listDatabases();
    case 'listcollections': {
      const names = [...(database(db, false) || new Map()).keys()];
      const wanted = body.filter && typeof body.filter.name === 'string' ? names.filter((n) => n === body.filter.name) : names;
      const firstBatch = wanted.map((n) => ({ name: n, type: 'collection', options: {}, info: { readOnly: false } }));
      return { cursor: { id: Long.fromInt(0), ns: `${db}.$cmd.listCollections`, firstBatch }, ok: 1 };
    }
    case 'create':
      if (collection(db, body.create, false)) return error(48, 'NamespaceExists', `Collection already exists. NS: ${db}.${body.create}`);
      collection(db, body.create, true);
      return { ok: 1 };
    case 'drop': {
      const d = database(db, false);
      if (!d || !d.has(body.drop)) return error(26, 'NamespaceNotFound', 'ns not found');
      d.delete(body.drop);
      return { ns: `${db}.${body.drop}`, nIndexesWas: new Int32(1), ok: 1 };
    }
    case 'dropdatabase': databases.delete(db); return { dropped: db, ok: 1 };
    case 'find': return find(body, db);
    case 'getmore': return getMore(body);
    case 'killcursors': return killCursors(body);
    case 'insert': return insert(body, db, ordered);
    case 'update': return update(body, db, ordered);
    case 'delete': return remove(body, db);
  }
  return error(59, 'CommandNotFound', `no such command: '${name}'`);
}

function log(connection, body) {
  if (!logFile) return;
  const { $db, lsid, $clusterTime, $readPreference, payload, ...rest } = body;
  const line = { connection: connection.id, db: $db || 'admin', command: Object.keys(body)[0] };
  try { line.body = EJSON.serialize(rest, { relaxed: false }); } catch (e) { line.body = String(e); }
  fs.appendFileSync(logFile, JSON.stringify(line) + '\n');
}

// ---- Wire protocol ---------------------------------------------------------------------------

function reply(socket, responseTo, opCode, payload) {
  const header = Buffer.alloc(16);
  header.writeInt32LE(16 + payload.length, 0);
  header.writeInt32LE(nextRequest++, 4);
  header.writeInt32LE(responseTo, 8);
  header.writeInt32LE(opCode, 12);
  socket.write(Buffer.concat([header, payload]));
}

function cstring(buffer, offset) {
  const end = buffer.indexOf(0, offset);
  return [buffer.toString('utf8', offset, end), end + 1];
}

function handle(connection, socket, message) {
  const requestId = message.readInt32LE(4);
  const opCode = message.readInt32LE(12);
  if (opCode === OP_QUERY) {
    let offset = 20;
    let namespace;
    [namespace, offset] = cstring(message, offset);
    offset += 8;
    const size = message.readInt32LE(offset);
    const raw = message.subarray(offset, offset + size);
    const query = BSON.deserialize(raw, readOptions);
    let ordered = readOrdered(raw, false);
    if (query.$query) ordered = ordered.get('$query');
    let body = query.$query || query;
    body = { ...body, $db: namespace.split('.')[0] };
    log(connection, body);
    const answer = namespace.endsWith('.$cmd') ? run(body, connection, ordered) : error(59, 'CommandNotFound', 'OP_QUERY is only for commands');
    const doc = BSON.serialize(answer);
    const head = Buffer.alloc(20);
    head.writeInt32LE(0, 0);
    head.writeBigInt64LE(0n, 4);
    head.writeInt32LE(0, 12);
    head.writeInt32LE(1, 16);
    reply(socket, requestId, OP_REPLY, Buffer.concat([head, doc]));
    return;
  }
  if (opCode !== OP_MSG) { socket.destroy(); return; }
  const flags = message.readUInt32LE(16);
  const end = flags & 1 ? message.length - 4 : message.length;
  let offset = 20;
  let body, ordered;
  const sequences = {}, orderedSequences = {};
  while (offset < end) {
    const kind = message[offset++];
    const size = message.readInt32LE(offset);
    if (kind === 0) {
      body = BSON.deserialize(message.subarray(offset, offset + size), readOptions);
      ordered = readOrdered(message.subarray(offset, offset + size), false);
      offset += size;
    } else {
      const sectionEnd = offset + size;
      let id, at = offset + 4;
      [id, at] = cstring(message, at);
      const docs = [], orderedDocs = [];
      while (at < sectionEnd) {
        const docSize = message.readInt32LE(at);
        docs.push(BSON.deserialize(message.subarray(at, at + docSize), readOptions));
        orderedDocs.push(readOrdered(message.subarray(at, at + docSize), false));
        at += docSize;
      }
      sequences[id] = docs;
      orderedSequences[id] = orderedDocs;
      offset = sectionEnd;
    }
  }
  Object.assign(body, sequences);
  for (const [id, docs] of Object.entries(orderedSequences)) ordered.set(id, docs);
  log(connection, body);
  let answer;
  try { answer = run(body, connection, ordered); } catch (e) { answer = error(1, 'InternalError', String(e && e.message || e)); }
  if (flags & 2) return; // moreToCome: the client wants no reply
  const doc = BSON.serialize(answer);
  const payload = Buffer.alloc(5 + doc.length);
  payload.writeUInt32LE(0, 0);
  payload[4] = 0;
  doc.copy(payload, 5);
  reply(socket, requestId, OP_MSG, payload);
}

function seed(file) {
  const data = JSON.parse(fs.readFileSync(file, 'utf8'));
  const ejson = EJSON.parse(JSON.stringify(data), { relaxed: false });
  for (const [name, docs] of Object.entries(ejson)) {
    const coll = collection('chinook', name, true);
    for (const doc of docs) coll.push(entryOf(withId(readOrdered(BSON.serialize(doc), false))));
  }
}
for (const [name, names] of Object.entries(systemDatabases)) for (const c of names) collection(name, c, true);
collection('admin', 'system.version', true).push(entryOf(new Map([['_id', 'featureCompatibilityVersion'], ['version', '4.4']])));
if (args.seed) seed(args.seed);

const server = net.createServer((socket) => {
  const connection = { id: nextConnection++, authenticated: !user.password };
  let pending = Buffer.alloc(0);
  socket.setNoDelay(true);
  socket.on('data', (chunk) => {
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    while (pending.length >= 4) {
      const length = pending.readInt32LE(0);
      if (length < 16 || length > 48000000) { socket.destroy(); return; }
      if (pending.length < length) break;
      const message = pending.subarray(0, length);
      pending = pending.subarray(length);
      handle(connection, socket, message);
    }
  });
  socket.on('error', () => {});
});
server.on('error', (e) => { console.error(e.message); process.exit(1); });
server.listen(port, '127.0.0.1', () => console.log(`listening on 127.0.0.1:${port}`));
process.on('SIGTERM', () => process.exit(0));
