// A small institute: the administrator, two verified students, an exam running now that is
// assigned to both, with three questions, and a test series.
import { ADMIN_EMAIL, ADMIN_PASSWORD } from './server.mjs';

export async function signedIn(server, email, password) {
  const client = server.client();
  const { data, error } = await client.auth.signInWithPassword({ email, password });
  if (error) throw new Error(`sign-in of ${email} failed: ${error.message}`);
  return { client, user: data.user, session: data.session, token: data.session.access_token };
}

let counter = 0;

// Registers a student the way the registration page does: sign-up with the name as metadata,
// then the profile row with exactly the keys the app sends.
export async function registerStudent(server, name) {
  counter += 1;
  const email = `${name.toLowerCase().replace(/\W+/g, '.')}.${counter}@students.test`;
  const password = `pw-${name}-${counter}`;
  const client = server.client();
  const { data, error } = await client.auth.signUp({ email, password, options: { data: { full_name: name } } });
  if (error) throw new Error(`sign-up of ${email} failed: ${error.message}`);
  const profile = {
    id: data.user.id, full_name: name, email, phone: '+919876543210', address: '12 Hill Road',
    pincode: '560001', dob: '2004-05-01T00:00:00.000', is_verified: false, is_banned: false,
  };
  const inserted = await client.from('students').insert(profile).select();
  if (inserted.error) throw new Error(`profile of ${email} failed: ${inserted.error.message}`);
  return { client, user: data.user, email, password, token: data.session.access_token, profile };
}

export function isoIn(minutes) {
  return new Date(Date.now() + minutes * 60_000).toISOString();
}

export async function buildWorld(server) {
  const admin = await signedIn(server, ADMIN_EMAIL, ADMIN_PASSWORD);
  const asha = await registerStudent(server, 'Asha Rao');
  const ben = await registerStudent(server, 'Ben Mathew');
  for (const student of [asha, ben]) {
    const { error } = await admin.client.from('students').update({ is_verified: true }).eq('id', student.user.id).select();
    if (error) throw new Error(`verify failed: ${error.message}`);
  }
  const exam = await admin.client.from('exams').insert({
    title: 'Physics Mock', start_datetime: isoIn(-30), end_datetime: isoIn(60),
    created_by: admin.user.id, security_level: 'strict',
  }).select().single();
  if (exam.error) throw new Error(`exam failed: ${exam.error.message}`);
  const questions = [];
  for (const [text, correct] of [['2+2?', 'B'], ['Capital of India?', 'A'], ['H2O is?', 'D']]) {
    const q = await admin.client.from('questions').insert({
      exam_id: exam.data.id, question_text: text, option_a: 'a', option_b: 'b', option_c: 'c', option_d: 'd',
      correct_option: correct, image_url: null,
    }).select().single();
    if (q.error) throw new Error(`question failed: ${q.error.message}`);
    questions.push(q.data);
  }
  const assigned = await admin.client.from('exam_students').insert([
    { exam_id: exam.data.id, student_id: asha.user.id },
    { exam_id: exam.data.id, student_id: ben.user.id },
  ]);
  if (assigned.error) throw new Error(`assignment failed: ${assigned.error.message}`);
  return { admin, asha, ben, exam: exam.data, questions };
}
