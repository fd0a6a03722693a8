// What the page remembers per checklist path in browser storage under one
// key (the zoom, the view left): at most `limit` paths, the most recent
// last. Never in the file nor in the program's settings.

// The entries under `key`, by path; {} when storage is unavailable or holds
// something else.
export function read_by_path(storage, key) {
  try {
    const all = JSON.parse(storage.getItem(key) || '{}');
    return all && typeof all === 'object' && !Array.isArray(all) ? all : {};
  } catch {
    return {};
  }
}

// Keeps `all` under `key`, its `limit` most recent paths only. Browser
// storage may be unavailable or full: what was remembered then lasts this run.
export function write_by_path(storage, key, all, limit) {
  const paths = Object.keys(all);
  for (const p of paths.slice(0, Math.max(0, paths.length - limit))) delete all[p];
  try {
    storage.setItem(key, JSON.stringify(all));
  } catch {
    // unavailable or full: kept for this run only
  }
}
