// A restart on the same data directory keeps keys, accounts and rows.
import { describe, it, after } from 'node:test';
import assert from 'node:assert/strict';
import { TestServer, ADMIN_EMAIL, ADMIN_PASSWORD } from './support/server.mjs';
import { signedIn, registerStudent } from './support/world.mjs';

describe('restart', () => {
  const server = new TestServer();
  after(() => server.stop());

  it('keeps the anonymous key, the accounts and the data', async () => {
    await server.start();
    const firstKey = server.anonKey;
    const student = await registerStudent(server, 'Persistent');
    const admin = await signedIn(server, ADMIN_EMAIL, ADMIN_PASSWORD);
    const link = await admin.client.from('useful_links')
      .insert({ title: 'Kept', primary_url: 'https://kept.test', secondary_url: null, created_by: admin.user.id }).select().single();
    assert.equal(link.error, null);
    await server.stop({ keepData: true });

    await server.start({ dataDir: server.dataDir });
    assert.equal(server.anonKey, firstKey);
    const again = await signedIn(server, student.email, student.password);
    const rows = await again.client.from('useful_links').select('title').eq('id', link.data.id);
    assert.deepEqual(rows.data, [{ title: 'Kept' }]);
    const oldToken = await server.fetch('/rest/v1/useful_links?select=id', { token: admin.token });
    assert.equal(oldToken.status, 200, 'tokens stay valid: the signing secret is kept');
  });
});
