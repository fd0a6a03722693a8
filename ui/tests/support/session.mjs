// One browser and one static server for a file of page tests: `open` gives
// a fresh page against the fake bridge, `clean` checks it ended well.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, open_page, UI_ROOT } from './browser.mjs';
import { serve } from './static_server.mjs';

export function page_session() {
  let browser;
  let server;
  before(async () => {
    server = await serve(UI_ROOT);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    open: (config, options) => open_page(browser, server.url, config, options),
    // No page errors, nothing the content security policy refused, and no
    // save that named another file than the one open.
    async clean(o) {
      const csp = await o.page.evaluate(() => window.__csp || []);
      assert.deepEqual(csp, [], 'CSP violations');
      assert.deepEqual(await o.page.evaluate(() => window.__fake.wrong_paths), [], 'saves to another file');
      assert.deepEqual(o.problems, [], 'page errors');
      await o.context.close();
    },
  };
}
