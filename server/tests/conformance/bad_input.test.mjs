// Bad input changes nothing, and the log and the data directory keep secrets to themselves.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { statSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { TestServer, ADMIN_PASSWORD } from './support/server.mjs';
import { buildWorld } from './support/world.mjs';

describe('bad input and secrets', () => {
  const server = new TestServer();
  let world;

  before(async () => {
    await server.start();
    world = await buildWorld(server);
  });
  after(() => server.stop());

  async function seriesCount() {
    return (await world.admin.client.from('test_series').select('*', { count: 'exact', head: true })).count;
  }

  it('refuses wrong value types and malformed JSON without storing anything', async () => {
    const before = await seriesCount();
    const wrongType = await world.admin.client.from('test_series')
      .insert({ title: 'Typed', duration_minutes: 'forty', security_mode: 'strict' });
    assert.equal(wrongType.status, 400, JSON.stringify(wrongType.error));
    const notJson = await server.fetch('/rest/v1/test_series', { method: 'POST', token: world.admin.token, body: '{"title": ' });
    assert.equal(notJson.status, 400);
    assert.equal(notJson.json.code, 'PGRST102');
    assert.equal(await seriesCount(), before);
  });

  it('answers bodies over 1 MiB with 413 and stores nothing', async () => {
    const before = await seriesCount();
    const huge = await server.fetch('/rest/v1/test_series', {
      method: 'POST', token: world.admin.token,
      body: { title: 'x'.repeat(1024 * 1024 + 10), duration_minutes: 1, security_mode: 'none' },
    });
    assert.equal(huge.status, 413);
    const hugeAuth = await server.fetch('/auth/v1/token?grant_type=password', {
      method: 'POST', body: { email: 'a@b.test', password: 'p'.repeat(1024 * 1024 + 10) },
    });
    assert.equal(hugeAuth.status, 413);
    assert.equal(await seriesCount(), before);
  });

  it('keeps the data directory and its secrets private', () => {
    assert.equal(statSync(server.dataDir).mode & 0o777, 0o700);
    const secretFiles = readdirSync(server.dataDir).filter((name) => /secret|password/i.test(name));
    assert.ok(secretFiles.length >= 1, 'the signing secret lives in the data directory');
    for (const name of secretFiles) assert.equal(statSync(join(server.dataDir, name)).mode & 0o077, 0, name);
  });

  it('writes no password, token or code to its log', async () => {
    await world.asha.client.auth.resetPasswordForEmail(world.asha.email);
    const code = server.latestCode(world.asha.email);
    await server.client().auth.verifyOtp({ email: world.asha.email, token: code, type: 'recovery' });
    const secrets = [ADMIN_PASSWORD, world.asha.password, world.ben.password, code,
      world.admin.token, world.admin.session.refresh_token, world.asha.token];
    for (const secret of secrets) assert.ok(!server.output.includes(secret), 'a secret reached the log');
  });
});
