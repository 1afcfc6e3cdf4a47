#!/usr/bin/env node
// Sorrel's editor schemas in the YAML language server, as an editor would use
// them: the server is started over stdio and spoken to in LSP, documents
// pointing at a schema by their modeline are opened, and the completion,
// diagnostics and hover it gives back are checked against the schema file.
//
//   node lsp_exchange.js SCHEMA DISPATCHER
//
// SCHEMA is the skua 1.5.0-experimental schema, DISPATCHER the one that picks
// a version's schema by `variant` and `version`; through each, a file item
// is completed with its keys, a misspelt key is reported at its line and
// nothing else is, and hovering over `mode` shows the description SCHEMA
// gives it. Exit status: 0 when every
// answer is right, 1 with the reason and the whole exchange otherwise, 77
// when the server is not installed (scripts/install-deps installs it).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');

const kTimeoutMs = 30000;
const kServer = path.join(__dirname, 'node_modules', 'yaml-language-server', 'bin', 'yaml-language-server');

// Everything said both ways, printed when a check fails, and what the
// exchange is waiting for, named when the time runs out.
const transcript = [];
let server = null;
let step = 'starting the server';

function fail(message) {
  process.stderr.write(`lsp_exchange: ${message}\n\nThe exchange:\n${transcript.join('\n')}\n`);
  if (server) server.kill('SIGKILL');
  process.exit(1);
}

function note(direction, message) {
  let text = JSON.stringify(message);
  if (text.length > 4000) text = `${text.slice(0, 4000)}... (${text.length} bytes)`;
  transcript.push(`${direction} ${text}`);
}

// The description of the key at `steps` (key names, "[]" for a list's
// items) in a schema document, following local references and the branches
// of anyOf/oneOf/allOf, so that it does not matter how the schema spells a
// key that may also be null.
function describedAt(schema, steps) {
  const resolve = (node) => {
    const seen = new Set();
    while (node && typeof node.$ref === 'string' && node.$ref.startsWith('#') && !seen.has(node.$ref)) {
      seen.add(node.$ref);
      let target = schema;
      for (const part of node.$ref.slice(1).split('/').filter((p) => p !== '')) {
        target = target?.[decodeURIComponent(part).replace(/~1/g, '/').replace(/~0/g, '~')];
      }
      node = target;
    }
    return node;
  };
  // Every schema a value at `node` must or may match: the node, its
  // reference and its branches.
  const alternatives = (node) => {
    const out = [];
    const visit = (n, depth) => {
      if (!n || typeof n !== 'object' || depth > 16) return;
      out.push(n);
      const r = resolve(n);
      if (r !== n) visit(r, depth + 1);
      for (const k of ['anyOf', 'oneOf', 'allOf']) {
        if (Array.isArray(n[k])) n[k].forEach((b) => visit(b, depth + 1));
      }
    };
    visit(node, 0);
    return out;
  };
  let current = [schema];
  for (const step of steps) {
    const next = [];
    for (const n of current.flatMap(alternatives)) {
      const child = step === '[]' ? n.items : n.properties?.[step];
      if (child && typeof child === 'object') next.push(child);
    }
    if (next.length === 0) return null;
    current = next;
  }
  for (const n of current.flatMap(alternatives)) {
    for (const text of [n.markdownDescription, n.description]) {
      if (typeof text === 'string' && text.trim() !== '') return text;
    }
  }
  return '';
}

// LSP over the server's stdio: Content-Length framed JSON-RPC.
class Connection {
  constructor(child) {
    this.child = child;
    this.buffer = Buffer.alloc(0);
    this.nextId = 1;
    this.pending = new Map();  // request id -> {resolve, method}
    this.diagnostics = new Map();  // uri -> every list published for it
    this.waiters = [];  // {test, resolve}
    child.stdout.on('data', (chunk) => this.receive(chunk));
  }

  send(message) {
    note('->', message);
    const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }), 'utf8');
    this.child.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    this.child.stdin.write(body);
  }

  request(method, params) {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, { resolve, method });
      this.send({ id, method, params });
    });
  }

  notify(method, params) {
    this.send({ method, params });
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      const end = this.buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const header = this.buffer.subarray(0, end).toString('ascii');
      const length = /Content-Length: *(\d+)/i.exec(header);
      if (!length) fail(`a message without Content-Length: ${JSON.stringify(header)}`);
      const start = end + 4;
      const size = Number(length[1]);
      if (this.buffer.length < start + size) return;
      const body = this.buffer.subarray(start, start + size).toString('utf8');
      this.buffer = this.buffer.subarray(start + size);
      let message;
      try {
        message = JSON.parse(body);
      } catch (e) {
        fail(`the server sent a body that is not JSON (${e.message}): ${body}`);
      }
      note('<-', message);
      this.dispatch(message);
    }
  }

  dispatch(message) {
    if (message.method !== undefined && message.id !== undefined) {
      this.send({ id: message.id, result: answer(message.method, message.params) });
    } else if (message.method !== undefined) {
      if (message.method === 'textDocument/publishDiagnostics') {
        const { uri, diagnostics } = message.params;
        if (!this.diagnostics.has(uri)) this.diagnostics.set(uri, []);
        this.diagnostics.get(uri).push(diagnostics);
        const ready = this.waiters.filter((w) => w.test());
        this.waiters = this.waiters.filter((w) => !ready.includes(w));
        ready.forEach((w) => w.resolve());
      }
    } else if (this.pending.has(message.id)) {
      const { resolve, method } = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) fail(`${method} failed: ${JSON.stringify(message.error)}`);
      resolve(message.result);
    }
  }

  // The first list of diagnostics published for `uri` that `accept` takes;
  // lists published before it are passed over, since the server may speak
  // before it has read the schema.
  diagnosticsFor(uri, accept) {
    const found = () => (this.diagnostics.get(uri) || []).find(accept);
    return new Promise((resolve) => {
      const test = () => found() !== undefined;
      if (test()) resolve(found());
      else this.waiters.push({ test, resolve: () => resolve(found()) });
    });
  }
}

// The settings an editor holds for the server: validation, completion and
// hover on, and no schema fetched from the network, so that only the
// modeline names one.
const kYamlSettings = {
  validate: true,
  completion: true,
  hover: true,
  format: { enable: false },
  schemaStore: { enable: false },
};

function answer(method, params) {
  if (method === 'workspace/configuration') {
    return params.items.map((item) => (item.section === 'yaml' ? kYamlSettings : {}));
  }
  // client/registerCapability, window/workDoneProgress/create and the like.
  return null;
}

function lineOf(text, pattern) {
  const line = text.split('\n').findIndex((l) => pattern.test(l));
  if (line < 0) throw new Error(`no line matches ${pattern}`);
  return line;
}

// A text as it reads, whatever the server escaped to keep it from being
// taken as Markdown.
function plain(text) {
  return text.replace(/\\([\\`*_{}[\]#+!])/g, '$1').replace(/&emsp;/g, ' ').replace(/\s+/g, ' ').trim();
}

function hoverText(hover) {
  if (!hover || hover.contents === undefined) return '';
  const part = (c) => (typeof c === 'string' ? c : c?.value ?? '');
  return Array.isArray(hover.contents) ? hover.contents.map(part).join('\n') : part(hover.contents);
}

async function main() {
  const [schemaPath, dispatcherPath] = process.argv.slice(2);
  if (!schemaPath || !dispatcherPath) {
    process.stderr.write('usage: lsp_exchange.js SCHEMA DISPATCHER\n');
    process.exit(2);
  }
  if (!fs.existsSync(kServer)) {
    process.stdout.write(`lsp_exchange: ${path.relative(process.cwd(), kServer)} is missing; ` +
      'scripts/install-deps installs the server when npm is there\n');
    process.exit(77);
  }
  let schema;
  try {
    schema = JSON.parse(fs.readFileSync(schemaPath, 'utf8'));
    fs.accessSync(dispatcherPath, fs.constants.R_OK);
  } catch (e) {
    fail(`cannot read the schemas: ${e.message}`);
  }
  const modeDoc = describedAt(schema, ['storage', 'files', '[]', 'mode']);
  if (modeDoc === null) fail(`${schemaPath} has no storage.files[].mode`);
  if (modeDoc.trim() === '') fail(`storage.files[].mode of ${schemaPath} has no description to show`);

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sorrel-lsp-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  const timer = setTimeout(() => fail(`no answer within ${kTimeoutMs / 1000} s while ${step}`), kTimeoutMs);

  server = childProcess.spawn(process.execPath, [kServer, '--stdio'], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  server.stderr.on('data', (d) => { stderr += d; });
  server.on('error', (e) => fail(`the server did not start: ${e.message}`));
  let shuttingDown = false;
  server.on('exit', (code, signal) => {
    if (!shuttingDown) fail(`the server ended early (status ${code}, signal ${signal}): ${stderr}`);
  });
  const lsp = new Connection(server);

  step = 'initializing';
  await lsp.request('initialize', {
    processId: process.pid,
    rootUri: pathToFileURL(dir).href,
    workspaceFolders: [{ uri: pathToFileURL(dir).href, name: 'sorrel' }],
    capabilities: {
      workspace: { configuration: true, didChangeConfiguration: { dynamicRegistration: true } },
      textDocument: {
        completion: { completionItem: { snippetSupport: false, documentationFormat: ['plaintext'] } },
        hover: { contentFormat: ['plaintext', 'markdown'] },
        publishDiagnostics: {},
        synchronization: { dynamicRegistration: false },
      },
    },
    initializationOptions: {},
  });
  lsp.notify('initialized', {});
  lsp.notify('workspace/didChangeConfiguration', { settings: { yaml: kYamlSettings } });

  let opened = 0;
  const open = (schemaFile, body) => {
    const file = path.join(dir, `config-${++opened}.yaml`);
    const text = `# yaml-language-server: $schema=${pathToFileURL(path.resolve(schemaFile)).href}\n${body}`;
    fs.writeFileSync(file, text);
    const uri = pathToFileURL(file).href;
    lsp.notify('textDocument/didOpen', { textDocument: { uri, languageId: 'yaml', version: 1, text } });
    return { uri, text, through: path.basename(schemaFile) };
  };
  const header = 'variant: skua\nversion: 1.5.0-experimental\nstorage:\n  files:\n    - path: /etc/x\n';

  // The keys of a file, offered on an empty line of a file item that has
  // only its mode so far; the document is valid as it stands, so nothing is
  // reported in it.
  const started = 'variant: skua\nversion: 1.5.0-experimental\nstorage:\n  files:\n    - mode: 0644\n';
  for (const schemaFile of [schemaPath, dispatcherPath]) {
    const blank = open(schemaFile, `${started}      \n`);
    step = `asking for completion in storage.files[0] through ${blank.through}`;
    const completion = await lsp.request('textDocument/completion', {
      textDocument: { uri: blank.uri },
      position: { line: lineOf(blank.text, /^ +$/), character: 6 },
    });
    const labels = new Set((Array.isArray(completion) ? completion : completion?.items ?? []).map((i) => i.label));
    const missing = ['path', 'contents', 'overwrite', 'user', 'group', 'append'].filter((k) => !labels.has(k));
    if (missing.length > 0) {
      fail(`completion in storage.files[0] through ${blank.through} lacks ${missing.join(', ')}; ` +
        `offered: ${[...labels].join(', ')}`);
    }
    step = `waiting for the diagnostics of a valid document through ${blank.through}`;
    const clean = await lsp.diagnosticsFor(blank.uri, () => true);
    if (clean.length > 0) fail(`a valid document draws diagnostics through ${blank.through}: ${JSON.stringify(clean)}`);
  }

  // A misspelt key, directly and through the dispatcher: reported at its
  // line, and nothing else in the document is.
  const typo = `${header}      mode: 0644\n      moed: 0644\n`;
  const direct = open(schemaPath, typo);
  const dispatched = open(dispatcherPath, typo);
  for (const doc of [direct, dispatched]) {
    const line = lineOf(doc.text, /^ +moed:/);
    step = `waiting for a diagnostic at moed's line ${line} through ${doc.through}`;
    const found = await lsp.diagnosticsFor(doc.uri, (list) => list.some((d) => d.range.start.line === line));
    const elsewhere = found.filter((d) => d.range.start.line !== line);
    if (elsewhere.length > 0) {
      fail(`through ${doc.through}, diagnostics away from moed's line ${line}: ${JSON.stringify(elsewhere)}`);
    }
  }

  // Hovering over a key shows its description from the schema.
  for (const doc of [direct, dispatched]) {
    const line = lineOf(doc.text, /^ +mode:/);
    step = `hovering over mode through ${doc.through}`;
    const hover = await lsp.request('textDocument/hover', {
      textDocument: { uri: doc.uri },
      position: { line, character: doc.text.split('\n')[line].indexOf('mode') + 1 },
    });
    const text = hoverText(hover);
    if (!plain(text).includes(plain(modeDoc))) {
      fail(`hover on mode through ${doc.through} does not show its description ${JSON.stringify(modeDoc)}: ${JSON.stringify(text)}`);
    }
  }

  step = 'shutting the server down';
  await lsp.request('shutdown', null);
  shuttingDown = true;
  const ended = new Promise((resolve) => server.on('exit', resolve));
  lsp.notify('exit', null);
  await ended;
  clearTimeout(timer);
  const { version } = JSON.parse(fs.readFileSync(path.join(path.dirname(kServer), '..', 'package.json'), 'utf8'));
  process.stdout.write(`lsp_exchange: yaml-language-server ${version} completes, reports and describes ` +
    `through ${path.basename(schemaPath)} and ${path.basename(dispatcherPath)}\n`);
}

main().catch((e) => fail(e.stack || String(e)));
