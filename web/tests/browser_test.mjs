// The page in headless Chromium, as a user has it: the package tour of
// scripts/tour.keys typed into the page, its canvas at every snap point
// against the native headless snaps of the same tour, pixel for pixel; a
// reload keeps the installed slideset and a teacher's text; the files
// exported from one profile and imported into a fresh one are the same.
//
//   node web/tests/browser_test.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { Browser, findChromium, scratch, serve, tourKeys } from './browser.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] || path.join(sourceDir, 'build'));
const webDir = path.join(buildDir, 'web');
const packageDir = path.join(buildDir, 'package');

let passed = 0, failed = 0;
function check(name, ok, detail) {
  if (ok) { passed++; console.log('ok   ' + name); }
  else { failed++; console.log('FAIL ' + name + (detail ? ': ' + detail : '')); }
}

// An indexed PNG of the native snaps: colour numbers and their palette.
function readIndexedPng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error(file + ': not an 8-bit indexed PNG');
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const indices = new Uint8Array(width * height);
  const previous = new Uint8Array(width), row = new Uint8Array(width);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; ++x) {
      const v = raw[y * (width + 1) + 1 + x], a = x > 0 ? row[x - 1] : 0, b = previous[x], c = x > 0 ? previous[x - 1] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[x] = (v + predictor) & 255;
    }
    indices.set(row, y * width);
    previous.set(row);
  }
  return { width, height, indices, palette };
}

// The first pixel where the canvas differs from the native snap, or null.
function firstDifference(native, page) {
  if (native.width !== page.width || native.height !== page.height)
    return `size ${page.width}x${page.height}, native ${native.width}x${native.height}`;
  const rgba = Buffer.from(page.rgba, 'base64');
  for (let i = 0; i < native.indices.length; ++i) {
    const c = native.indices[i] * 3;
    const want = [native.palette[c], native.palette[c + 1], native.palette[c + 2]];
    const got = [rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]];
    if (want[0] !== got[0] || want[1] !== got[1] || want[2] !== got[2])
      return `pixel ${i % native.width},${Math.floor(i / native.width)} is ${got}, native ${want}`;
  }
  return null;
}

// The native tour, as make demo runs it headless.
function nativeTour(tour) {
  const dir = scratch('native');
  for (const name of fs.readdirSync(packageDir)) fs.copyFileSync(path.join(packageDir, name), path.join(dir, name));
  fs.mkdirSync(path.join(dir, 'snaps'));
  const env = { ...process.env, QVL_DISPLAY: 'headless', QVL_SPEED: '0', QVL_TRACE: '' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  execFileSync('./SLIDEINS.EXE', ['IN:ZIVANAT'], { cwd: dir, env: { ...env, QVL_KEYS: '' }, stdio: 'ignore' });
  execFileSync('./QVLMENU.EXE', [], { cwd: dir, env: { ...env, QVL_KEYS: tour, QVL_SNAP_DIR: 'snaps', QVL_TRACE: 'tour.trace' },
                                      stdio: 'ignore' });
  const teacherText = path.join(dir, 'ZIVCYCLE.TCH');
  return { snaps: path.join(dir, 'snaps'), trace: fs.readFileSync(path.join(dir, 'tour.trace'), 'utf8'),
           teacherText: fs.existsSync(teacherText) ? fs.readFileSync(teacherText).toString('base64') : null };
}

function within(seconds, promise, what) {
  let timer;
  return Promise.race([promise, new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(what + ' took over ' + seconds + ' s')), seconds * 1000);
  })]).finally(() => clearTimeout(timer));
}

const run = (browser, file, tail, settings) =>
  within(180, browser.evaluate(`window.qvl.run(${JSON.stringify(file)}, ${JSON.stringify(tail)}, ${JSON.stringify(settings)})`), file);

async function tourAgainstNative(browser, url, tour, native) {
  const nativeSnaps = native.snaps;
  await browser.open(url);
  check('the installer installs ZIVANAT in the page', (await run(browser, 'SLIDEINS.EXE', 'IN:ZIVANAT', { QVL_KEYS: '', QVL_SPEED: '0' })) === 0);
  const code = await run(browser, 'QVLMENU.EXE', '', { QVL_KEYS: tour, QVL_SPEED: '0', QVL_SNAP_DIR: '/tmp',
                                                       QVL_TRACE: '/tmp/tour.trace' });
  check('the tour ends with the quit question answered', code === 0, 'exit code ' + code);
  // The same programs, the same clock: every event of the trace (the starts
  // in place among them) as natively, at the same program time.
  const trace = Buffer.from(await browser.evaluate('window.qvl.readFile("/tmp/tour.trace")'), 'base64').toString('utf8');
  const firstOff = trace.split('\n').findIndex((line, i) => line !== native.trace.split('\n')[i]);
  check('the page traces the tour as the native programs do', trace === native.trace,
        'line ' + (firstOff + 1) + ': ' + trace.split('\n')[firstOff] + ' / ' + native.trace.split('\n')[firstOff]);
  const names = fs.readdirSync(nativeSnaps).filter((n) => n.endsWith('.png')).map((n) => n.slice(0, -4)).sort();
  const pageNames = await browser.evaluate('window.qvl.snapNames()');
  check('the page took every snap of the tour', names.every((n) => pageNames.includes(n)),
        'missing ' + names.filter((n) => !pageNames.includes(n)).join(' '));
  for (const name of names) {
    const page = await browser.evaluate(`window.qvl.snap(${JSON.stringify(name)})`);
    if (page === null) continue;
    const difference = firstDifference(readIndexedPng(path.join(nativeSnaps, name + '.png')), page);
    check('the canvas at ' + name + ' is the native screen', difference === null, difference);
  }
}

// The keyboard events of a key of the key script: key, code, key code, text.
const named = {
  Enter: ['Enter', 'Enter', 13, '\r'], Esc: ['Escape', 'Escape', 27], Tab: ['Tab', 'Tab', 9],
  Bksp: ['Backspace', 'Backspace', 8], Up: ['ArrowUp', 'ArrowUp', 38], Down: ['ArrowDown', 'ArrowDown', 40],
  Left: ['ArrowLeft', 'ArrowLeft', 37], Right: ['ArrowRight', 'ArrowRight', 39], PgUp: ['PageUp', 'PageUp', 33],
  PgDn: ['PageDown', 'PageDown', 34], Home: ['Home', 'Home', 36], End: ['End', 'End', 35],
  Ins: ['Insert', 'Insert', 45], Del: ['Delete', 'Delete', 46],
};
for (let n = 1; n <= 12; ++n) named['F' + n] = ['F' + n, 'F' + n, 111 + n];
function eventsOf(character) {
  const upper = character.toUpperCase();
  if (/[a-z]/i.test(character)) return [character, 'Key' + upper, upper.charCodeAt(0), character];
  if (/[0-9]/.test(character)) return [character, 'Digit' + character, character.charCodeAt(0), character];
  if (character === ' ') return [' ', 'Space', 32, ' '];
  return [character, '', 0, character];
}
// The script as items: {key: [...]} for a key, {snap: NAME}, {wait: S}.
function scriptItems(text) {
  const items = [];
  for (let at = 0; at < text.length;) {
    if (text[at] === '{' && text[at + 1] !== '{') {
      const end = text.indexOf('}', at);
      const [word, rest] = text.slice(at + 1, end).split(/ (.*)/);
      if (word === 'snap') items.push({ snap: rest });
      else if (word === 'wait') items.push({ wait: rest });
      else items.push({ key: named[word] });
      at = end + 1;
    } else {
      const c = text[at] === '{' || text[at] === '}' ? text[at++] : text[at];
      items.push({ key: eventsOf(c) });
      at += 1;
    }
  }
  return items;
}

// The tour's stretches on the menu typed on the page's keyboard, through
// its key table: at each snap point the canvas is the native screen there.
// (Its opening runs before any key can be typed: that part goes as script.)
async function realKeys(browser, url, tour, nativeSnaps) {
  await browser.open(url);
  await run(browser, 'SLIDEINS.EXE', 'IN:ZIVANAT', { QVL_KEYS: '', QVL_SPEED: '0' });
  const stretch = tour.slice(0, tour.indexOf('4{Enter}'));
  const items = scriptItems(stretch);
  const firstKey = items.findIndex((item) => item.key);
  const leading = items.slice(0, firstKey).map((i) => (i.snap ? `{snap ${i.snap}}` : `{wait ${i.wait}}`)).join('');
  const ended = browser.evaluate(`window.qvl.run("QVLMENU.EXE", "", { QVL_KEYS: ${JSON.stringify(leading)}, QVL_SPEED: "0" })`);
  // At pace 0 a key is dealt with before its event returns; the program
  // is then waiting for the next one.
  const settled = async () => {
    for (let i = 0; i < 400 && !(await browser.evaluate('window.qvl.isWaiting()')); ++i)
      await new Promise((r) => setTimeout(r, 25));
  };
  // Each press is waited for until the page has had it.
  const press = async ([key, code, keyCode, text]) => {
    const event = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    const seen = await browser.evaluate('window.qvl.keysSeen()');
    await browser.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, ...event });
    await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
    for (let i = 0; i < 400 && (await browser.evaluate('window.qvl.keysSeen()')) === seen; ++i)
      await new Promise((r) => setTimeout(r, 25));
  };
  let compared = 0;
  for (const item of items.slice(firstKey)) {
    await settled();
    if (item.key) await press(item.key);
    if (!item.snap) continue;
    const difference = firstDifference(readIndexedPng(path.join(nativeSnaps, item.snap + '.png')),
                                       await browser.evaluate('window.qvl.canvasNow()'));
    check('real keys: the canvas at ' + item.snap + ' is the native screen', difference === null, difference);
    ++compared;
  }
  check('real keys: the menu\'s stretches of the tour were typed', compared >= 4, compared + ' snap points');
  await settled();
  await press(named.Esc);
  await press(eventsOf('y'));
  check('real keys: Esc and y leave the menu', (await within(30, ended, 'the end')) === 0);
}

// A browser that keeps nothing for the page: it says so, and the programs
// go on with their files in memory.
async function storageRefused(browser, url) {
  await browser.send('Page.addScriptToEvaluateOnNewDocument', {
    source: 'Object.defineProperty(window, "indexedDB", { get() { throw new DOMException("refused", "SecurityError"); } });',
  });
  await browser.open(url);
  const message = await browser.evaluate('document.getElementById("message").hidden ? "" : document.getElementById("message-text").textContent');
  check('storage refused: the page says so', /storage is refused/.test(message), message);
  const code = await run(browser, 'SLIDEINS.EXE', 'IN:ZIVCYCLE', { QVL_KEYS: '', QVL_SPEED: '0' });
  const control = await browser.evaluate('window.qvl.readFile("QVL_CTRL.DTA")');
  check('storage refused: the installer still installs, in memory', code === 0 && control.length > 0);
  const exported = await browser.evaluate(`(async () => {
    const zip = Uint8Array.from(atob(await window.qvl.exportZip()), (c) => c.charCodeAt(0));
    return Object.keys(fflate.unzipSync(zip)).sort().join(' ');
  })()`);
  check('storage refused: "Export my files" gives the files made in memory', exported.includes('QVL_CTRL.DTA'), exported);
}

// The teacher's text the slide viewer wrote in TEACH mode during the tour.
async function reloadKeepsFiles(browser, native) {
  check('the tour left a teacher\'s text, as natively', native.teacherText !== null &&
        (await browser.evaluate('window.qvl.readFile("ZIVCYCLE.TCH")')) === native.teacherText);
  const before = await browser.evaluate('window.qvl.storedFiles()');
  const control = await browser.evaluate('window.qvl.readFile("QVL_CTRL.DTA")');
  await browser.reload();
  const after = await browser.evaluate('window.qvl.storedFiles()');
  const names = (files) => files.map((f) => f.name).sort().join(' ');
  check('a reload keeps the stored files', names(before) === names(after) && names(after).includes('QVL_CTRL.DTA') &&
        names(after).includes('QVLSETUP.INI'), names(before) + ' / ' + names(after));
  check('a reload keeps the installed slideset', (await browser.evaluate('window.qvl.readFile("QVL_CTRL.DTA")')) === control);
  check('a reload keeps the teacher\'s text', names(after).includes('ZIVCYCLE.TCH') &&
        (await browser.evaluate('window.qvl.readFile("ZIVCYCLE.TCH")')) === native.teacherText);
  await run(browser, 'QVLVIEW.EXE', '', { QVL_KEYS: '{snap after-reload}{Esc}', QVL_SPEED: '0' });
  const page = await browser.evaluate('window.qvl.snap("after-reload")');
  const difference = page && firstDifference(readIndexedPng(path.join(native.snaps, '23-viewer-first-slide.png')), page);
  check('after a reload the slide viewer shows the slideset installed before', page !== null && difference === null, difference);
  return after;
}

async function main() {
  if (!fs.existsSync(path.join(webDir, 'quillovant.wasm'))) throw new Error(webDir + ' holds no page: make web first');
  if (!findChromium()) throw new Error('no chromium: scripts/install-deps.sh installs it');
  const tour = tourKeys(sourceDir);
  const native = nativeTour(tour);
  const server = await serve(webDir);
  const url = `http://127.0.0.1:${server.address().port}/index.html?autostart=0`;
  let first = null, second = null;
  try {
    first = await Browser.launch(scratch('profile-a'));
    await within(300, tourAgainstNative(first, url, tour, native), 'the tour');
    const kept = await within(120, reloadKeepsFiles(first, native), 'the reload');
    const exported = await first.evaluate('window.qvl.exportZip()');

    second = await Browser.launch(scratch('profile-b'));
    await second.open(url);
    check('a fresh profile starts without files of its own', (await second.evaluate('window.qvl.storedFiles()')).length === 0);
    await second.evaluate(`window.qvl.importZip(${JSON.stringify(exported)})`);
    const imported = await second.evaluate('window.qvl.storedFiles()');
    const key = (files) => files.map((f) => f.name + ':' + f.bytes).sort().join('\n');
    check('export then import into a fresh profile gives the same files', key(imported) === key(kept),
          imported.map((f) => f.name).join(' ') + ' / ' + kept.map((f) => f.name).join(' '));
    await second.close();
    second = await Browser.launch(scratch('profile-c'));
    await within(120, realKeys(second, url, tour, native.snaps), 'the real keys');
    await within(60, storageRefused(second, url), 'storage refused');
    const events = first.events.concat(second.events).filter((e) => e.startsWith('exception'));
    check('no script error in the page', events.length === 0, events.join('\n'));
  } finally {
    if (first) await first.close();
    if (second) await second.close();
    server.close();
  }
}

main().catch((error) => {
  failed++;
  console.log('FAIL ' + error.message);
}).finally(() => {
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
});
