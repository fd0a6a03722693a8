// Starting Debian's Chromium through playwright-core, and opening the page
// against the fake bridge.
import { chromium } from 'playwright-core';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { FAKE_BRIDGE_SCRIPT } from './fake_bridge_script.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const UI_ROOT = path.resolve(here, '../..');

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
    content: `${FAKE_BRIDGE_SCRIPT}\n;installFakeBridge(JSON.parse(${JSON.stringify(JSON.stringify(config))}));\n` +
      "document.addEventListener('securitypolicyviolation', (e) => " +
      "(window.__csp = window.__csp || []).push(e.violatedDirective + ' ' + e.blockedURI));",
  });
  await page.goto(`${base_url}/index.html`);
  if (ready) await page.waitForSelector('html[data-ready="true"]');
  return { page, context, problems };
}
