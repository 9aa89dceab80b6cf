// The auth service: sign-up, sign-in, refresh with rotation, sign-out, the user endpoints and
// password recovery with the code from the outbox.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { TestServer, ADMIN_EMAIL, ADMIN_PASSWORD, API_VERSION } from './support/server.mjs';
import { registerStudent, signedIn } from './support/world.mjs';

function claims(jwt) {
  return JSON.parse(Buffer.from(jwt.split('.')[1], 'base64url').toString('utf8'));
}

async function refresh(server, refreshToken) {
  return server.fetch('/auth/v1/token?grant_type=refresh_token', {
    method: 'POST', headers: { 'X-Supabase-Api-Version': API_VERSION }, body: { refresh_token: refreshToken },
  });
}

describe('auth', () => {
  const server = new TestServer();

  before(() => server.start());
  after(() => server.stop());

  it('signs up with metadata and returns a session with a verifiable JWT', async () => {
    const client = server.client();
    const { data, error } = await client.auth.signUp({
      email: 'new.student@students.test', password: 'secret-pw', options: { data: { full_name: 'New Student' } },
    });
    assert.equal(error, null);
    assert.ok(data.session, 'no confirmation by default: a session comes back');
    assert.equal(data.user.email, 'new.student@students.test');
    assert.equal(data.user.user_metadata.full_name, 'New Student');
    const token = claims(data.session.access_token);
    assert.equal(token.sub, data.user.id);
    assert.equal(token.role, 'authenticated');
    assert.equal(token.aud, 'authenticated');
    assert.equal(token.email, 'new.student@students.test');
    assert.ok(token.session_id);
    assert.ok(token.exp > Date.now() / 1000);
    assert.equal(data.session.token_type, 'bearer');
  });

  it('refuses duplicate, weak and administrator sign-ups', async () => {
    await registerStudent(server, 'Dup Check');
    const client = server.client();
    const cases = [
      { email: 'dup.twice@students.test', password: 'secret-pw', status: 422, code: 'user_already_exists', first: true },
      { email: 'weak@students.test', password: '12345', status: 422, code: 'weak_password' },
      { email: ADMIN_EMAIL, password: 'another-pw' },
      { email: ADMIN_EMAIL.toUpperCase(), password: 'another-pw' },
    ];
    for (const c of cases) {
      if (c.first) await client.auth.signUp({ email: c.email, password: c.password });
      const { data, error } = await client.auth.signUp({ email: c.email, password: c.password });
      assert.ok(error, `${c.email} should be refused`);
      assert.equal(data.session, null);
      if (c.status) assert.equal(error.status, c.status, `${c.email}: ${error.message}`);
      else assert.ok(error.status >= 400 && error.status < 500, `${c.email}: ${error.status} ${error.message}`);
      if (c.code) assert.equal(error.code, c.code);
    }
  });

  it('signs in with the password and refuses a wrong one with invalid_credentials', async () => {
    const admin = await signedIn(server, ADMIN_EMAIL, ADMIN_PASSWORD);
    assert.equal(admin.user.email, ADMIN_EMAIL);
    const { error } = await server.client().auth.signInWithPassword({ email: ADMIN_EMAIL, password: 'wrong-password' });
    assert.equal(error.status, 400);
    assert.equal(error.code, 'invalid_credentials');
    assert.equal(error.message, 'Invalid login credentials');
    const unknown = await server.client().auth.signInWithPassword({ email: 'nobody@students.test', password: 'whatever' });
    assert.equal(unknown.error.code, 'invalid_credentials');
  });

  it('answers errors in the versioned shape and echoes the version header', async () => {
    const body = { email: ADMIN_EMAIL, password: 'wrong-password' };
    const versioned = await server.fetch('/auth/v1/token?grant_type=password', {
      method: 'POST', headers: { 'X-Supabase-Api-Version': API_VERSION }, body,
    });
    assert.equal(versioned.status, 400);
    assert.equal(versioned.headers.get('x-supabase-api-version'), API_VERSION);
    assert.deepEqual(versioned.json, { code: 'invalid_credentials', message: 'Invalid login credentials' });
    const legacy = await server.fetch('/auth/v1/token?grant_type=password', { method: 'POST', body });
    assert.equal(legacy.json.code, 400);
    assert.equal(legacy.json.error_code, 'invalid_credentials');
    assert.equal(legacy.json.msg, 'Invalid login credentials');
  });

  it('gets and updates the user; the new password replaces the old', async () => {
    const student = await registerStudent(server, 'Pass Change');
    const got = await student.client.auth.getUser();
    assert.equal(got.error, null);
    assert.equal(got.data.user.id, student.user.id);
    assert.equal(got.data.user.email, student.email);
    const updated = await student.client.auth.updateUser({ password: 'brand-new-pw' });
    assert.equal(updated.error, null);
    assert.equal(updated.data.user.id, student.user.id);
    const oldOne = await server.client().auth.signInWithPassword({ email: student.email, password: student.password });
    assert.equal(oldOne.error.code, 'invalid_credentials');
    await signedIn(server, student.email, 'brand-new-pw');
  });

  it('refuses the user endpoint without or with a bad token', async () => {
    const missing = await server.fetch('/auth/v1/user', { headers: { Authorization: '', 'X-Supabase-Api-Version': API_VERSION } });
    assert.equal(missing.status, 401);
    const student = await registerStudent(server, 'Bad Token');
    const forged = `${student.token.slice(0, student.token.lastIndexOf('.'))}.AAAA`;
    const bad = await server.fetch('/auth/v1/user', { token: forged, headers: { 'X-Supabase-Api-Version': API_VERSION } });
    assert.equal(bad.status, 403);
    assert.equal(bad.json.code, 'bad_jwt');
  });

  it('rotates refresh tokens and revokes the session when an old one is reused after the grace period', async () => {
    const student = await registerStudent(server, 'Rotation');
    const { data } = await server.client().auth.signInWithPassword({ email: student.email, password: student.password });
    const first = data.session.refresh_token;
    const rotated = await refresh(server, first);
    assert.equal(rotated.status, 200, rotated.text);
    assert.notEqual(rotated.json.refresh_token, first);
    assert.equal(claims(rotated.json.access_token).session_id, claims(data.session.access_token).session_id);
    const viaClient = await server.client().auth.refreshSession({ refresh_token: rotated.json.refresh_token });
    assert.equal(viaClient.error, null);
    const newest = viaClient.data.session.refresh_token;

    await sleep(11_000);
    const reused = await refresh(server, first);
    assert.equal(reused.status, 400);
    assert.equal(reused.json.code, 'refresh_token_already_used');
    const afterRevocation = await refresh(server, newest);
    assert.equal(afterRevocation.status, 400, 'reuse revokes every token of the session');
    const unknown = await refresh(server, 'not-a-real-token');
    assert.equal(unknown.status, 400);
  });

  it('signs out: the session\'s refresh token stops working', async () => {
    const student = await registerStudent(server, 'Sign Out');
    const { data } = await server.client().auth.signInWithPassword({ email: student.email, password: student.password });
    const out = await server.fetch('/auth/v1/logout?scope=local', { method: 'POST', token: data.session.access_token });
    assert.equal(out.status, 204);
    const refreshed = await refresh(server, data.session.refresh_token);
    assert.equal(refreshed.status, 400);
    const viaClient = await signedIn(server, student.email, student.password);
    const { error } = await viaClient.client.auth.signOut({ scope: 'local' });
    assert.equal(error, null);
  });

  it('recovers a password with the six-digit code from the outbox', async () => {
    const student = await registerStudent(server, 'Forgetful');
    const client = server.client();
    const sent = await client.auth.resetPasswordForEmail(student.email);
    assert.equal(sent.error, null);
    const code = server.latestCode(student.email);

    const wrongCode = code === '000000' ? '111111' : '000000';
    const wrong = await client.auth.verifyOtp({ email: student.email, token: wrongCode, type: 'recovery' });
    assert.equal(wrong.error.status, 403);
    assert.equal(wrong.error.code, 'otp_expired');

    const { data, error } = await client.auth.verifyOtp({ email: student.email, token: code, type: 'recovery' });
    assert.equal(error, null);
    assert.equal(data.user.id, student.user.id);
    assert.ok(data.session.access_token);
    const changed = await client.auth.updateUser({ password: 'recovered-pw' });
    assert.equal(changed.error, null);
    await signedIn(server, student.email, 'recovered-pw');

    const reused = await server.client().auth.verifyOtp({ email: student.email, token: code, type: 'recovery' });
    assert.equal(reused.error.code, 'otp_expired', 'a code works once');
  });

  it('limits recovery mail to one per minute and answers unknown addresses alike', async () => {
    const student = await registerStudent(server, 'Impatient');
    const client = server.client();
    assert.equal((await client.auth.resetPasswordForEmail(student.email)).error, null);
    const again = await client.auth.resetPasswordForEmail(student.email);
    assert.equal(again.error.status, 429);
    assert.equal(again.error.code, 'over_email_send_rate_limit');
    const unknown = await client.auth.resetPasswordForEmail('nobody.at.all@students.test');
    assert.equal(unknown.error, null);
  });

  it('stops trusting a code after five wrong tries', async () => {
    const student = await registerStudent(server, 'Guesser');
    const client = server.client();
    await client.auth.resetPasswordForEmail(student.email);
    const code = server.latestCode(student.email);
    const wrong = String((Number(code) + 1) % 1_000_000).padStart(6, '0');
    for (let i = 0; i < 5; i += 1) {
      const attempt = await client.auth.verifyOtp({ email: student.email, token: wrong, type: 'recovery' });
      assert.ok(attempt.error);
    }
    const right = await client.auth.verifyOtp({ email: student.email, token: code, type: 'recovery' });
    assert.ok(right.error, 'the right code no longer works after five wrong ones');
  });
});
