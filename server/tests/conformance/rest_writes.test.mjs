// Write forms of the REST interface: inserts with and without representation, bulk inserts,
// upserts on a conflict target, filtered updates and deletes.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { TestServer } from './support/server.mjs';
import { buildWorld, isoIn } from './support/world.mjs';

describe('REST writes', () => {
  const server = new TestServer();
  let world;

  before(async () => {
    await server.start();
    world = await buildWorld(server);
  });
  after(() => server.stop());

  it('inserts one row without asking for it back: 201 and an empty body', async () => {
    const res = await server.fetch('/rest/v1/banners', {
      method: 'POST', token: world.admin.token,
      body: { title: 'Admissions', image_url: 'https://cdn.test/banners/1.jpg', is_active: true },
    });
    assert.equal(res.status, 201);
    assert.equal(res.text, '');
    const { data, error, status } = await world.admin.client.from('banners')
      .insert({ title: 'Results', image_url: 'https://cdn.test/banners/2.jpg', is_active: true });
    assert.equal(error, null);
    assert.equal(status, 201);
    assert.equal(data, null);
  });

  it('inserts one row and returns it with server-made id and creation time', async () => {
    const { data, error, status } = await world.admin.client.from('test_series')
      .insert({ title: 'Mock 1', duration_minutes: 45, security_mode: 'strict' }).select().single();
    assert.equal(error, null);
    assert.equal(status, 201);
    assert.match(data.id, /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    assert.equal(data.duration_minutes, 45);
    assert.ok(Number.isInteger(data.duration_minutes));
    assert.ok(data.created_at);
  });

  it('bulk-inserts with a column list and stores nothing when one row fails', async () => {
    const exam = world.exam.id;
    const good = { exam_id: exam, question_text: 'Bulk 1', option_a: 'a', option_b: 'b', option_c: 'c', option_d: 'd', correct_option: 'A' };
    const bulk = await world.admin.client.from('questions')
      .insert([good, { ...good, question_text: 'Bulk 2', image_url: 'https://cdn.test/q.png' }]).select();
    assert.equal(bulk.error, null);
    assert.equal(bulk.data.length, 2);
    assert.equal(bulk.data[0].image_url, null); // missing key of a bulk row becomes null
    const before = await world.admin.client.from('questions').select('*', { count: 'exact', head: true }).eq('exam_id', exam);
    const failing = await world.admin.client.from('questions')
      .insert([{ ...good, question_text: 'Bulk 3' }, { ...good, exam_id: 'no-such-exam' }]);
    assert.equal(failing.status, 409);
    assert.equal(failing.error.code, '23503');
    const after = await world.admin.client.from('questions').select('*', { count: 'exact', head: true }).eq('exam_id', exam);
    assert.equal(after.count, before.count);
  });

  it('refuses unknown columns in a payload with PGRST204', async () => {
    const res = await world.admin.client.from('banners').insert({ title: 'x', image_url: 'y', colour: 'red' });
    assert.equal(res.status, 400);
    assert.equal(res.error.code, 'PGRST204');
  });

  it('upserts on the conflict target, merging duplicates', async () => {
    const db = world.asha.client;
    const row = (at) => ({ user_id: world.asha.user.id, fcm_token: 'token-1', last_active_at: at });
    const first = await db.from('user_devices').upsert(row('2024-04-30T10:00:00.000'), { onConflict: 'user_id,fcm_token' });
    assert.equal(first.error, null);
    assert.equal(first.status, 201);
    const second = await db.from('user_devices').upsert(row('2024-04-30T11:00:00.000'), { onConflict: 'user_id,fcm_token' });
    assert.equal(second.error, null);
    assert.equal(second.status, 200);
    await db.from('user_devices').upsert({ ...row('2024-04-30T09:00:00.000'), fcm_token: 'token-2' }, { onConflict: 'user_id,fcm_token' });
    const newest = await db.from('user_devices').select('fcm_token, last_active_at')
      .eq('user_id', world.asha.user.id).order('last_active_at', { ascending: false }).limit(1).maybeSingle();
    assert.equal(newest.error, null);
    assert.deepEqual(newest.data, { fcm_token: 'token-1', last_active_at: '2024-04-30T11:00:00.000' });
    const all = await db.from('user_devices').select('*').eq('user_id', world.asha.user.id);
    assert.equal(all.data.length, 2);
  });

  it('updates with a filter, returning the rows or 204', async () => {
    const banner = await world.admin.client.from('banners')
      .insert({ title: 'Toggle', image_url: 'https://cdn.test/banners/t.jpg', is_active: true }).select().single();
    const updated = await world.admin.client.from('banners').update({ is_active: false }).eq('id', banner.data.id).select();
    assert.equal(updated.error, null);
    assert.equal(updated.status, 200);
    assert.equal(updated.data.length, 1);
    assert.equal(updated.data[0].is_active, false);
    const silent = await server.fetch(`/rest/v1/banners?id=eq.${banner.data.id}`, {
      method: 'PATCH', token: world.admin.token, body: { is_active: true },
    });
    assert.equal(silent.status, 204);
    const none = await world.admin.client.from('banners').update({ is_active: false }).eq('id', 'no-such-banner').select();
    assert.equal(none.error, null);
    assert.deepEqual(none.data, []);
    const active = await world.admin.client.from('banners').select('title').eq('is_active', true).order('created_at', { ascending: false });
    assert.ok(active.data.some((b) => b.title === 'Toggle'));
  });

  it('deletes with eq and in filters, returning the deleted rows when asked', async () => {
    const later = await world.admin.client.from('exams').insert({
      title: 'Later', start_datetime: isoIn(600), end_datetime: isoIn(660), created_by: world.admin.user.id, security_level: 'none',
    }).select().single();
    const assign = await world.admin.client.from('exam_students').insert([
      { exam_id: later.data.id, student_id: world.asha.user.id },
      { exam_id: later.data.id, student_id: world.ben.user.id },
    ]);
    assert.equal(assign.error, null);
    const removed = await world.admin.client.from('exam_students').delete()
      .eq('exam_id', later.data.id).in('student_id', [world.ben.user.id]).select();
    assert.equal(removed.error, null);
    assert.deepEqual(removed.data.map((r) => r.student_id), [world.ben.user.id]);
    const plain = await server.fetch(`/rest/v1/exams?id=eq.${later.data.id}`, { method: 'DELETE', token: world.admin.token });
    assert.equal(plain.status, 204);
    // Deleting the exam takes its assignments with it.
    const left = await world.admin.client.from('exam_students').select('*').eq('exam_id', later.data.id);
    assert.deepEqual(left.data, []);
  });

  it('deleting a test series deletes its questions, attempts and answers', async () => {
    const series = await world.admin.client.from('test_series')
      .insert({ title: 'Gone', duration_minutes: 5, security_mode: 'none' }).select().single();
    const question = await world.admin.client.from('test_series_questions').insert({
      test_series_id: series.data.id, question_text: 'Q', image_url: null,
      option_a: 'a', option_b: 'b', option_c: 'c', option_d: 'd', correct_option: 'A',
    }).select().single();
    const attempt = await world.asha.client.from('student_test_attempts').insert({
      test_series_id: series.data.id, student_id: world.asha.user.id, score: 1, total_questions: 1,
      correct_answers: 1, wrong_answers: 0, time_taken_seconds: 30,
    }).select().single();
    assert.equal(attempt.error, null);
    const answers = await world.asha.client.from('student_test_answers').insert([
      { attempt_id: attempt.data.id, question_id: question.data.id, selected_option: 'A', is_correct: true },
    ]);
    assert.equal(answers.error, null);
    const deleted = await world.admin.client.from('test_series').delete().eq('id', series.data.id);
    assert.equal(deleted.error, null);
    for (const [table, column, id] of [['test_series_questions', 'test_series_id', series.data.id],
      ['student_test_attempts', 'test_series_id', series.data.id], ['student_test_answers', 'attempt_id', attempt.data.id]]) {
      const rows = await world.admin.client.from(table).select('*').eq(column, id);
      assert.deepEqual(rows.data, [], table);
    }
  });
});
