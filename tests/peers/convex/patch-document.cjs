// Patches one document of a deployment through the official npm ConvexClient, as an outside
// program would: node patch-document.cjs URL ID FIELDS (FIELDS in Convex JSON). The double's
// public "messages:patch" mutation takes any document by id. NODE_EXTRA_CA_CERTS must name the
// double's CA.
"use strict";
const { ConvexClient } = require("convex/browser");
const { jsonToConvex } = require("convex/values");
const WebSocket = require("ws");

const [url, id, fields] = process.argv.slice(2);
const quiet = { log() {}, warn() {}, error() {}, logVerbose() {} };
const client = new ConvexClient(url, { webSocketConstructor: WebSocket, skipConvexDeploymentUrlCheck: true, logger: quiet });
client
  .mutation("messages:patch", { id, fields: jsonToConvex(JSON.parse(fields)) })
  .then(async () => { await client.close(); process.exit(0); },
        (e) => { console.error(e); process.exit(1); });
