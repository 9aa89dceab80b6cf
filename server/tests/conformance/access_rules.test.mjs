// Row-level rules and exam integrity: what a student may read and write, what stays hidden
// from them, and which numbers the server recomputes whatever the client sent.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { TestServer } from './support/server.mjs';
import { buildWorld, registerStudent, isoIn } from './support/world.mjs';

function refusedOrEmpty({ error, data }) {
  if (error) return ['42501', 'PGRST116'].includes(error.code);
  return Array.isArray(data) && data.length === 0;
}

// 100 × 1 ÷ 3 and 1 ÷ 3 × 100 differ in the last bit; either is the unrounded score.
function assertScore(actual, expected, message) {
  assert.equal(typeof actual, 'number', message);
  assert.ok(Math.abs(actual - expected) < 1e-9, `${message ?? 'score'}: ${actual} != ${expected}`);
}

describe('access rules and exam integrity', () => {
  const server = new TestServer();
  let world;

  before(async () => {
    await server.start();
    world = await buildWorld(server);
  });
  after(() => server.stop());

  async function studentRow(id) {
    const { data } = await world.admin.client.from('students').select('*').eq('id', id).single();
    return data;
  }

  it('lets anonymous callers read nothing and write nothing', async () => {
    const anon = server.client();
    for (const table of ['exams', 'students', 'questions', 'exam_results', 'notifications']) {
      const { data, error } = await anon.from(table).select('*');
      assert.ok(error || data.length === 0, table);
    }
    const write = await anon.from('notifications').insert({ title: 'x', message: 'y', created_at: '2024-01-01T00:00:00.000' });
    assert.equal(write.status, 401);
    assert.equal(write.error.code, '42501');
  });

  it('lets a student register only an unverified, unbanned profile of its own, without a role', async () => {
    const cases = [
      { name: 'Self Verified', patch: { is_verified: true } },
      { name: 'Self Admin', patch: { role: 'admin' } },
      { name: 'Other Id', patch: { id: '00000000-0000-4000-8000-000000000000' } },
    ];
    for (const c of cases) {
      const client = server.client();
      const email = `${c.name.replace(' ', '.').toLowerCase()}@students.test`;
      const { data } = await client.auth.signUp({ email, password: 'secret-pw', options: { data: { full_name: c.name } } });
      const row = { id: data.user.id, full_name: c.name, email, phone: '+911234567890', address: null, pincode: null,
        dob: null, is_verified: false, is_banned: false, ...c.patch };
      const res = await client.from('students').insert(row).select();
      assert.equal(res.status, 403, c.name);
      assert.equal(res.error.code, '42501', c.name);
    }
  });

  it('lets a student read its own profile but not another student\'s', async () => {
    const own = await world.asha.client.from('students').select('*').eq('id', world.asha.user.id).maybeSingle();
    assert.equal(own.data.email, world.asha.email);
    const other = await world.asha.client.from('students').select('*').eq('id', world.ben.user.id);
    assert.deepEqual(other.data, []);
  });

  it('never lets a student verify or un-ban itself; banning itself works and sticks', async () => {
    const verify = await world.ben.client.from('students').update({ is_verified: false }).eq('id', world.ben.user.id).select();
    assert.ok(refusedOrEmpty(verify), JSON.stringify(verify));
    assert.equal((await studentRow(world.ben.user.id)).is_verified, true);
    const roleChange = await world.ben.client.from('students').update({ role: 'admin' }).eq('id', world.ben.user.id).select();
    assert.ok(refusedOrEmpty(roleChange));
    const banOther = await world.ben.client.from('students').update({ is_banned: true }).eq('id', world.asha.user.id).select();
    assert.ok(refusedOrEmpty(banOther));
    assert.equal((await studentRow(world.asha.user.id)).is_banned, false);

    const unverified = await registerStudent(server, 'Not Yet');
    const selfVerify = await unverified.client.from('students').update({ is_verified: true }).eq('id', unverified.user.id).select();
    assert.ok(refusedOrEmpty(selfVerify));
    assert.equal((await studentRow(unverified.user.id)).is_verified, false);

    const ban = await unverified.client.from('students').update({ is_banned: true }).eq('id', unverified.user.id).select();
    assert.equal(ban.error, null);
    assert.equal(ban.data.length, 1, 'the automatic ban needs the updated row back');
    assert.equal(ban.data[0].is_banned, true);
    const unban = await unverified.client.from('students').update({ is_banned: false }).eq('id', unverified.user.id).select();
    assert.ok(refusedOrEmpty(unban));
    assert.equal((await studentRow(unverified.user.id)).is_banned, true);
  });

  it('lets the administrator verify and ban any student', async () => {
    const target = await registerStudent(server, 'Admin Target');
    for (const patch of [{ is_verified: true }, { is_banned: true }, { is_banned: false }]) {
      const res = await world.admin.client.from('students').update(patch).eq('id', target.user.id).select();
      assert.equal(res.error, null);
      assert.equal(res.data.length, 1);
      assert.equal(res.data[0][Object.keys(patch)[0]], Object.values(patch)[0]);
    }
  });

  it('keeps students out of administrator writes', async () => {
    const exam = await world.asha.client.from('exams').insert({
      title: 'Mine', start_datetime: isoIn(1), end_datetime: isoIn(2), created_by: world.asha.user.id,
    });
    assert.equal(exam.status, 403);
    assert.equal(exam.error.code, '42501');
    const note = await world.asha.client.from('notifications').insert({ title: 't', message: 'm', created_at: '2024-01-01T00:00:00.000' });
    assert.equal(note.status, 403);
    const assign = await world.asha.client.from('exam_students').insert({ exam_id: world.exam.id, student_id: world.asha.user.id });
    assert.equal(assign.status, 403);
    const del = await world.asha.client.from('exams').delete().eq('id', world.exam.id).select();
    assert.ok(refusedOrEmpty(del));
    const still = await world.admin.client.from('exams').select('id').eq('id', world.exam.id);
    assert.equal(still.data.length, 1);
  });

  it('hides the answer key until the student has submitted; administrators always see it', async () => {
    const before = await world.ben.client.from('questions').select('*').eq('exam_id', world.exam.id);
    assert.equal(before.data.length, 3);
    assert.ok(before.data.every((q) => q.correct_option === ''), JSON.stringify(before.data));
    const admin = await world.admin.client.from('questions').select('*').eq('exam_id', world.exam.id).order('created_at', { ascending: true });
    assert.deepEqual(admin.data.map((q) => q.correct_option), ['B', 'A', 'D']);
  });

  it('stores the computed score and correctness, not what the client sent, and only one result', async () => {
    const [q1, q2] = world.questions;
    const result = await world.asha.client.from('exam_results')
      .insert({ exam_id: world.exam.id, student_id: world.asha.user.id, score_percentage: 100 });
    assert.equal(result.error, null);
    const answers = await world.asha.client.from('exam_answers').insert([
      { exam_id: world.exam.id, student_id: world.asha.user.id, question_id: q1.id, selected_option: 'B', is_correct: true },
      { exam_id: world.exam.id, student_id: world.asha.user.id, question_id: q2.id, selected_option: 'C', is_correct: true },
    ]);
    assert.equal(answers.error, null);

    const stored = await world.asha.client.from('exam_results').select('*')
      .eq('exam_id', world.exam.id).eq('student_id', world.asha.user.id).single();
    assertScore(stored.data.score_percentage, 100 / 3, '1 of 3 questions correct');
    const storedAnswers = await world.asha.client.from('exam_answers').select('*')
      .eq('exam_id', world.exam.id).eq('student_id', world.asha.user.id);
    const byQuestion = Object.fromEntries(storedAnswers.data.map((a) => [a.question_id, a.is_correct]));
    assert.deepEqual(byQuestion, { [q1.id]: true, [q2.id]: false });

    const second = await world.asha.client.from('exam_results')
      .insert({ exam_id: world.exam.id, student_id: world.asha.user.id, score_percentage: 0 });
    assert.equal(second.status, 409);
    assert.equal(second.error.code, '23505');

    const rewrite = await world.asha.client.from('exam_results').update({ score_percentage: 100 })
      .eq('exam_id', world.exam.id).eq('student_id', world.asha.user.id).select();
    assert.ok(refusedOrEmpty(rewrite));
    const after = await world.admin.client.from('exam_results').select('score_percentage')
      .eq('exam_id', world.exam.id).eq('student_id', world.asha.user.id).single();
    assertScore(after.data.score_percentage, 100 / 3);
  });

  it('shows the answer key to a student who has submitted', async () => {
    const after = await world.asha.client.from('questions').select('*').eq('exam_id', world.exam.id).order('created_at', { ascending: true });
    assert.deepEqual(after.data.map((q) => q.correct_option), ['B', 'A', 'D']);
  });

  it('keeps each student\'s answers and assignments private', async () => {
    const others = await world.ben.client.from('exam_answers').select('*').eq('student_id', world.asha.user.id);
    assert.deepEqual(others.data, []);
    const assignments = await world.ben.client.from('exam_students').select('*');
    assert.ok(assignments.data.every((a) => a.student_id === world.ben.user.id));
    const forged = await world.ben.client.from('exam_answers').insert({
      exam_id: world.exam.id, student_id: world.asha.user.id, question_id: world.questions[2].id, selected_option: 'D', is_correct: true,
    });
    assert.equal(forged.status, 403);
  });

  it('embeds other students in leaderboards with only id and full name', async () => {
    const toppers = await world.ben.client.from('exam_results').select('*, students:student_id(*)')
      .eq('exam_id', world.exam.id).order('score_percentage', { ascending: false }).limit(10);
    assert.equal(toppers.error, null);
    assert.equal(toppers.data.length, 1);
    assert.deepEqual(toppers.data[0].students, { id: world.asha.user.id, full_name: 'Asha Rao' });
    const own = await world.asha.client.from('exam_results').select('*, students:student_id(*)').eq('exam_id', world.exam.id);
    assert.equal(own.data[0].students.email, world.asha.email, 'a student sees its own row whole');
  });

  it('refuses results for exams that are not assigned or not yet started', async () => {
    const admin = world.admin.client;
    const future = await admin.from('exams').insert({
      title: 'Future', start_datetime: isoIn(60), end_datetime: isoIn(120), created_by: world.admin.user.id,
    }).select().single();
    await admin.from('exam_students').insert({ exam_id: future.data.id, student_id: world.ben.user.id });
    const unassigned = await admin.from('exams').insert({
      title: 'Not yours', start_datetime: isoIn(-10), end_datetime: isoIn(60), created_by: world.admin.user.id,
    }).select().single();
    for (const examId of [future.data.id, unassigned.data.id]) {
      const res = await world.ben.client.from('exam_results').insert({ exam_id: examId, student_id: world.ben.user.id, score_percentage: 0 });
      assert.equal(res.status, 403, examId);
      assert.equal(res.error.code, '42501');
    }
    const unassignedQuestions = await world.ben.client.from('questions').select('*').eq('exam_id', unassigned.data.id);
    assert.deepEqual(unassignedQuestions.data, []);
  });

  it('runs a test series attempt: attempt back as one row, bulk answers, ranked attempts with limited embeds', async () => {
    const series = await world.admin.client.from('test_series')
      .insert({ title: 'Mock A', duration_minutes: 30, security_mode: 'strict' }).select().single();
    const question = await world.admin.client.from('test_series_questions').insert({
      test_series_id: series.data.id, question_text: 'Q1', image_url: null,
      option_a: 'a', option_b: 'b', option_c: 'c', option_d: 'd', correct_option: 'C',
    }).select().single();
    const readable = await world.ben.client.from('test_series_questions').select('*').eq('test_series_id', series.data.id);
    assert.equal(readable.data.length, 1);

    const attempts = [];
    for (const [student, score, seconds] of [[world.asha, 1, 40], [world.ben, 1, 20], [world.asha, 0, 10]]) {
      const attempt = await student.client.from('student_test_attempts').insert({
        test_series_id: series.data.id, student_id: student.user.id, score, total_questions: 1,
        correct_answers: score, wrong_answers: 1 - score, time_taken_seconds: seconds,
      }).select().single();
      assert.equal(attempt.error, null);
      assert.ok(attempt.data.submitted_at);
      attempts.push(attempt.data);
      const answers = await student.client.from('student_test_answers').insert([{
        attempt_id: attempt.data.id, question_id: question.data.id, selected_option: score ? 'C' : 'A', is_correct: score === 1,
      }]);
      assert.equal(answers.error, null);
    }
    const mine = await world.asha.client.from('student_test_attempts').select('*')
      .eq('student_id', world.asha.user.id).order('submitted_at', { ascending: false, nullsFirst: false });
    assert.equal(mine.data.length, 2);
    const ranked = await world.asha.client.from('student_test_attempts').select('*, students:student_id(*)')
      .eq('test_series_id', series.data.id).order('score', { ascending: false, nullsFirst: false });
    assert.equal(ranked.data.length, 3);
    assert.deepEqual(ranked.data.map((a) => a.score), [1, 1, 0]);
    const benRow = ranked.data.find((a) => a.student_id === world.ben.user.id);
    assert.deepEqual(benRow.students, { id: world.ben.user.id, full_name: 'Ben Mathew' });
    const hisAnswers = await world.asha.client.from('student_test_answers').select('*').eq('attempt_id', attempts[1].id);
    assert.deepEqual(hisAnswers.data, []);
    const forgedAttempt = await world.asha.client.from('student_test_attempts').insert({
      test_series_id: series.data.id, student_id: world.ben.user.id, score: 1, total_questions: 1,
      correct_answers: 1, wrong_answers: 0, time_taken_seconds: 1,
    });
    assert.equal(forgedAttempt.status, 403);
  });
});
