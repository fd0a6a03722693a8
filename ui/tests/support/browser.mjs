// Starting Debian's Chromium through playwright-core, and opening the page
// against the fake bridge.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const UI_ROOT = path.resolve(here, '../..');
const FAKE_SOURCE = fs.readFileSync(path.join(here, 'fake_bridge.js'), 'utf8');

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
  });
}

// A fresh context (its own storage) and page, with the fake bridge set up
// from `config` and CSP violations and page errors collected.
// `ready`: whether to wait until the page shows its checklist.
export async function open_page(browser, base_url, config = {}, { viewport = { width: 540, height: 720 }, ready = true } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  await page.addInitScript({
    // The configuration travels as JSON text: parsing that is much quicker
    // than parsing a large object literal, as a real bridge's answer would be.
    content: `${FAKE_SOURCE}\n;installFakeBridge(JSON.parse(${JSON.stringify(JSON.stringify(config))}));\n` +
      "document.addEventListener('securitypolicyviolation', (e) => " +
      "(window.__csp = window.__csp || []).push(e.violatedDirective + ' ' + e.blockedURI));",
  });
  await page.goto(`${base_url}/index.html`);
  if (ready) await page.waitForSelector('html[data-ready="true"]');
  return { page, context, problems };
}
