// Read forms of the REST interface: column lists and embeds, filters, order, paging, single
// rows, counts and error bodies.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { TestServer } from './support/server.mjs';
import { buildWorld } from './support/world.mjs';

describe('REST reads', () => {
  const server = new TestServer();
  let world;
  let links;

  before(async () => {
    await server.start();
    world = await buildWorld(server);
    const inserted = await world.admin.client.from('useful_links').insert([
      { title: 'He said "hi"', primary_url: 'https://a.test', secondary_url: 'b', created_by: world.admin.user.id },
      { title: 'back\\slash', primary_url: 'https://b.test', secondary_url: null, created_by: null },
      { title: 'plain, comma (x)', primary_url: 'https://c.test', secondary_url: 'a', created_by: world.admin.user.id },
    ]).select();
    assert.equal(inserted.error, null);
    links = inserted.data;
  });
  after(() => server.stop());

  it('selects all columns and embeds the related rows by foreign key column', async () => {
    const submitted = await world.asha.client.from('exam_results')
      .insert({ exam_id: world.exam.id, student_id: world.asha.user.id, score_percentage: 0 });
    assert.equal(submitted.error, null);
    const { data, error, status } = await world.admin.client.from('exam_results')
      .select('*, students:student_id(*), exams:exam_id(*)')
      .order('created_at', { ascending: false, nullsFirst: false });
    assert.equal(error, null);
    assert.equal(status, 200);
    assert.equal(data.length, 1);
    const row = data[0];
    for (const key of ['id', 'exam_id', 'student_id', 'score_percentage', 'created_at']) assert.ok(key in row, key);
    assert.equal(row.students.id, world.asha.user.id);
    assert.equal(row.students.email, world.asha.email);
    assert.equal(row.exams.id, world.exam.id);
    assert.equal(row.exams.title, 'Physics Mock');
    assert.equal(typeof row.score_percentage, 'number');
  });

  it('renders times as the database would: server instants with an offset, written local times verbatim', async () => {
    const { data } = await world.admin.client.from('exams').select('*').eq('id', world.exam.id).single();
    assert.match(data.created_at, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,6})?\+00:00$/);
    assert.match(data.start_datetime, /\+00:00$/);
    assert.equal(Date.parse(data.start_datetime), Date.parse(world.exam.start_datetime));
    const note = await world.admin.client.from('notifications')
      .insert({ title: 'T', message: 'M', created_at: '2024-04-30T13:30:00.123' }).select().single();
    assert.equal(note.error, null);
    assert.equal(note.data.created_at, '2024-04-30T13:30:00.123');
  });

  it('selects a column list', async () => {
    const { data, error } = await world.asha.client.from('exam_students').select('exam_id').eq('student_id', world.asha.user.id);
    assert.equal(error, null);
    assert.deepEqual(data, [{ exam_id: world.exam.id }]);
  });

  it('filters with eq, is and in', async () => {
    const db = world.admin.client;
    const isNull = await db.from('useful_links').select('title').is('secondary_url', null);
    assert.deepEqual(isNull.data.map((r) => r.title), ['back\\slash']);
    const jsIn = await db.from('useful_links').select('title').in('title', ['plain, comma (x)', 'nothing']);
    assert.equal(jsIn.error, null);
    assert.deepEqual(jsIn.data.map((r) => r.title), ['plain, comma (x)']);
    const byId = await db.from('exams').select('id').in('id', [world.exam.id]).order('start_datetime', { ascending: true });
    assert.deepEqual(byId.data, [{ id: world.exam.id }]);
    const eqBool = await world.asha.client.from('students').select('id').eq('is_verified', true);
    assert.deepEqual(eqBool.data, [{ id: world.asha.user.id }]);
  });

  it('reads in-lists with every element quoted and escaped', async () => {
    const list = encodeURIComponent('("He said \\"hi\\"","back\\\\slash","plain, comma (x)")');
    const res = await server.fetch(`/rest/v1/useful_links?select=title&title=in.${list}&order=title.asc`,
      { token: world.admin.token });
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.json.map((r) => r.title).sort(), ['He said "hi"', 'back\\slash', 'plain, comma (x)'].sort());
    const empty = await server.fetch('/rest/v1/useful_links?select=id&id=in.()', { token: world.admin.token });
    assert.equal(empty.status, 200);
    assert.deepEqual(empty.json, []);
  });

  it('orders with direction and nulls placement, several keys, and pages with limit and offset', async () => {
    const db = world.admin.client;
    const nullsFirst = await db.from('useful_links').select('secondary_url').order('secondary_url', { ascending: true, nullsFirst: true });
    assert.deepEqual(nullsFirst.data.map((r) => r.secondary_url), [null, 'a', 'b']);
    const nullsLast = await db.from('useful_links').select('secondary_url').order('secondary_url', { ascending: false, nullsFirst: false });
    assert.deepEqual(nullsLast.data.map((r) => r.secondary_url), ['b', 'a', null]);
    const twoKeys = await server.fetch('/rest/v1/useful_links?select=title&order=created_by.desc.nullslast,title.asc',
      { token: world.admin.token });
    assert.deepEqual(twoKeys.json.map((r) => r.title), ['He said "hi"', 'plain, comma (x)', 'back\\slash']);
    const page = await db.from('useful_links').select('secondary_url').order('secondary_url', { ascending: true, nullsFirst: false }).range(1, 2);
    assert.deepEqual(page.data.map((r) => r.secondary_url), ['b', null]);
    const limited = await db.from('useful_links').select('id').order('title', { ascending: true }).limit(1);
    assert.equal(limited.data.length, 1);
  });

  it('returns one object for single() and PGRST116 with 406 otherwise', async () => {
    const one = await world.admin.client.from('exams').select('*').eq('id', world.exam.id).single();
    assert.equal(one.error, null);
    assert.equal(one.data.id, world.exam.id);
    const none = await world.admin.client.from('exams').select('*').eq('id', 'no-such-exam').single();
    assert.equal(none.status, 406);
    assert.equal(none.error.code, 'PGRST116');
    assert.match(none.error.details, /0 rows/);
    const raw = await server.fetch('/rest/v1/useful_links?select=*', {
      token: world.admin.token, headers: { Accept: 'application/vnd.pgrst.object+json' },
    });
    assert.equal(raw.status, 406);
    assert.deepEqual(Object.keys(raw.json).sort(), ['code', 'details', 'hint', 'message']);
    assert.equal(raw.json.code, 'PGRST116');
    assert.equal(raw.json.details, 'The result contains 3 rows');
  });

  it('maybeSingle() gives null for no row and the row for one', async () => {
    const none = await world.asha.client.from('exam_results').select('id')
      .eq('exam_id', world.exam.id).eq('student_id', world.ben.user.id).maybeSingle();
    assert.equal(none.error, null);
    assert.equal(none.data, null);
    const one = await world.asha.client.from('exam_results').select('id')
      .eq('exam_id', world.exam.id).eq('student_id', world.asha.user.id).maybeSingle();
    assert.equal(one.error, null);
    assert.ok(one.data.id);
  });

  it('counts exactly with HEAD and Content-Range', async () => {
    const all = await world.admin.client.from('students').select('*');
    const { count, error, data } = await world.admin.client.from('students').select('*', { count: 'exact', head: true });
    assert.equal(error, null);
    assert.equal(data, null);
    assert.equal(count, all.data.length);
    assert.ok(count >= 2);
    const head = await server.fetch('/rest/v1/exam_results', {
      method: 'HEAD', token: world.admin.token, headers: { Prefer: 'count=exact' },
    });
    assert.equal(head.status, 200);
    assert.match(head.headers.get('content-range'), /\/1$/);
    const plain = await server.fetch('/rest/v1/useful_links?select=id', { token: world.admin.token });
    assert.equal(plain.headers.get('content-range'), '0-2/*');
    const partial = await server.fetch('/rest/v1/useful_links?select=id&limit=1', {
      token: world.admin.token, headers: { Prefer: 'count=exact' },
    });
    assert.equal(partial.status, 206);
    assert.equal(partial.headers.get('content-range'), '0-0/3');
  });

  it('answers malformed requests with PostgREST error bodies', async () => {
    const cases = [
      { path: '/rest/v1/no_such_table?select=*', status: 404, code: 'PGRST205' },
      { path: '/rest/v1/exams?select=nope', status: 400, code: '42703' },
      { path: '/rest/v1/exams?select=*&nope=eq.1', status: 400, code: '42703' },
      { path: '/rest/v1/exams?select=*&id=noop.1', status: 400, code: 'PGRST100' },
      { path: '/rest/v1/exams?select=*&order=title.sideways', status: 400, code: 'PGRST100' },
      { path: '/rest/v1/exams?select=*,nobody:nothing_id(*)', status: 400, code: 'PGRST200' },
    ];
    for (const c of cases) {
      const res = await server.fetch(c.path, { token: world.admin.token });
      assert.equal(res.status, c.status, `${c.path}: ${res.text}`);
      assert.equal(res.json?.code, c.code, c.path);
      assert.deepEqual(Object.keys(res.json).sort(), ['code', 'details', 'hint', 'message'], c.path);
      assert.match(res.headers.get('content-type'), /application\/json/);
    }
  });

  it('refuses a forged token with 401', async () => {
    const [header, payload] = world.admin.token.split('.');
    const res = await server.fetch('/rest/v1/exams?select=*', { token: `${header}.${payload}.AAAA` });
    assert.equal(res.status, 401);
    assert.equal(res.json.code, 'PGRST301');
  });
});
