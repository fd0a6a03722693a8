// A task shown from elsewhere (a reminder's notification activated): its
// checklist opened when another is open, then the task selected and in
// view, its ancestors expanded.

// `app`: the page (App). `where`: { path, id } as the program sends them.
export async function reveal_task_at(app, where) {
  if (!where || typeof where.path !== 'string' || typeof where.id !== 'string') return;
  if (where.path !== app.client.documentPath) {
    const opened = await app.change_checklist(() => app.program.open_checklist(where.path),
      'The checklist could not be opened');
    if (!opened) return;
  }
  app.reveal_task(where.id);
}
