// Plays the page's tone in the browser WEB_ENGINE names (Chromium by default; harness.mjs) for a
// given time: opens the site, clicks Start, waits, clicks Stop. The web players of
// bench/audio/run-stress-bench, which runs it under a sound server and tests/support/with-xvfb;
// the oscillator control (bench/web/control) has the same button.
//   node play_page.mjs SITE SECONDS
import {launch, openPage, serve} from '../../tests/web/harness.mjs';

const [site, seconds] = process.argv.slice(2);
if (!site || !(Number(seconds) > 0)) {
  console.error('usage: play_page.mjs SITE SECONDS');
  process.exit(2);
}
const server = await serve(site);
const {browser, close} = await launch({inject: server.inject});
try {
  const {page} = await openPage(browser, server.url);
  await page.click('#PlayBtn');
  await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
  await page.click('#PlayBtn');
} finally {
  await close();
  await server.close();
}
