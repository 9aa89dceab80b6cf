// Starts a qmc_server on a fresh data directory for one test file and hands out clients for it.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readdirSync, readFileSync, statSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';

export const ADMIN_EMAIL = 'admin@quillmoor.test';
export const ADMIN_PASSWORD = 'admin-Secret-42';
export const API_VERSION = '2024-01-01';

function serverBinary() {
  const bin = process.env.QMC_SERVER_BIN;
  if (!bin) throw new Error('QMC_SERVER_BIN must point at the qmc_server executable');
  return bin;
}

export class TestServer {
  #process = null;
  #output = '';

  constructor() {
    this.root = null;
    this.dataDir = null;
    this.url = null;
    this.anonKey = null;
  }

  // Waits for the "listening on" line; fails with the server's own output if it exits first.
  async start({ args = [], dataDir = null } = {}) {
    // The data directory does not exist yet: the server creates it on first start.
    this.root ??= mkdtempSync(join(tmpdir(), 'qmc-conformance-'));
    this.dataDir = dataDir ?? join(this.root, 'data');
    const passwordFile = join(this.root, 'admin-password');
    writeFileSync(passwordFile, ADMIN_PASSWORD, { mode: 0o600 });
    this.#output = '';
    this.#process = spawn(serverBinary(), [
      '--data', this.dataDir, '--listen', '127.0.0.1:0',
      '--admin-email', ADMIN_EMAIL, '--admin-password-file', passwordFile,
      ...args,
    ], { stdio: ['ignore', 'pipe', 'pipe'] });
    this.#process.stderr.on('data', (chunk) => { this.#output += chunk; });
    this.url = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`qmc_server did not start:\n${this.#output}`)), 30_000);
      this.#process.stdout.on('data', (chunk) => {
        this.#output += chunk;
        const match = /qmc_server listening on (http:\/\/\S+)/.exec(this.#output);
        if (match) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      });
      this.#process.on('exit', (code) => {
        clearTimeout(timer);
        reject(new Error(`qmc_server exited with ${code}:\n${this.#output}`));
      });
    });
    this.anonKey = execFileSync(serverBinary(), ['anon-key', '--data', this.dataDir], { encoding: 'utf8' }).trim();
    return this;
  }

  get output() { return this.#output; }

  async stop({ keepData = false } = {}) {
    if (this.#process && this.#process.exitCode === null) {
      const exited = new Promise((resolve) => this.#process.once('exit', resolve));
      this.#process.kill('SIGTERM');
      await exited;
    }
    this.#process = null;
    if (!keepData && this.root) rmSync(this.root, { recursive: true, force: true });
  }

  client() {
    return createClient(this.url, this.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
      // Node 20 has no global WebSocket; the client builds its realtime part eagerly.
      realtime: { transport: WebSocket },
    });
  }

  // Plain HTTP for what the official client cannot express (raw headers, HEAD, bad input).
  async fetch(path, { method = 'GET', token = null, headers = {}, body } = {}) {
    const init = {
      method,
      headers: {
        apikey: this.anonKey,
        Authorization: `Bearer ${token ?? this.anonKey}`,
        ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
        ...headers,
      },
    };
    if (body !== undefined) init.body = typeof body === 'string' ? body : JSON.stringify(body);
    const response = await fetch(`${this.url}${path}`, init);
    const text = method === 'HEAD' ? '' : await response.text();
    let json = null;
    try { json = text ? JSON.parse(text) : null; } catch { /* not JSON */ }
    return { status: response.status, headers: response.headers, text, json };
  }

  // The six-digit code of the newest mail sent to the address.
  latestCode(email) {
    const outbox = join(this.dataDir, 'outbox');
    const mails = readdirSync(outbox)
      .filter((name) => name.endsWith('.eml'))
      .map((name) => ({ name, mtime: statSync(join(outbox, name)).mtimeMs, text: readFileSync(join(outbox, name), 'utf8') }))
      .filter((mail) => mail.text.toLowerCase().includes(email.toLowerCase()))
      .sort((a, b) => b.mtime - a.mtime || b.name.localeCompare(a.name));
    if (mails.length === 0) throw new Error(`no mail for ${email} in ${outbox}`);
    const body = mails[0].text.split(/\r?\n\r?\n/).slice(1).join('\n');
    const code = /\b(\d{6})\b/.exec(body);
    if (!code) throw new Error('the newest mail carries no six-digit code');
    return code[1];
  }
}
