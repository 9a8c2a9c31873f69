// What the page's test and benchmark share: Debian's Chromium, headless,
// driven through the DevTools protocol on a pipe (no download, no port);
// the page served from build/web on 127.0.0.1 only; scratch directories
// under TMPDIR that go when the run ends.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const scratchRoot = fs.mkdtempSync(path.join(process.env.TMPDIR || os.tmpdir(), 'qvl-page-'));
export function scratch(label) { return fs.mkdtempSync(path.join(scratchRoot, label + '-')); }
export function cleanUp() { fs.rmSync(scratchRoot, { recursive: true, force: true }); }
process.on('exit', cleanUp);

export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch (e) { /* not this one */ }
  }
  return null;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

// A static server of `root` on 127.0.0.1 and a free port.
export function serve(root) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// One Chromium with a fresh profile, one tab.
export class Browser {
  static async launch(profile) {
    const binary = findChromium();
    const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                   '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
                   '--remote-debugging-pipe', '--autoplay-policy=no-user-gesture-required',
                   '--disable-renderer-backgrounding', '--disable-background-timer-throttling'];
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
    // Chromium leaves directories of its own in TMPDIR: it gets one of the run's scratch.
    const env = { ...process.env, TMPDIR: scratch('chromium-tmp') };
    const child = spawn(binary, [...flags, 'about:blank'], { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let log = '';
    child.stderr.on('data', (chunk) => { log = (log + chunk).slice(-4000); });
    const browser = new Browser(child, () => log);
    await browser.attach();
    return browser;
  }

  constructor(child, log) {
    this.child = child;
    this.log = log;
    this.next = 1;
    this.pending = new Map();
    this.events = [];
    this.listeners = [];
    let buffer = '';
    child.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        this.receive(message);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
  }

  receive(message) {
    if (message.id && this.pending.has(message.id)) {
      const { resolve, reject } = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) reject(new Error(message.error.message));
      else resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = this.session) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  async attach() {
    const { targetInfos } = await this.send('Target.getTargets', {}, null);
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: page.targetId, flatten: true }, null);
    this.session = sessionId;
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    this.listeners.push((m) => {
      if (m.method === 'Runtime.exceptionThrown') this.events.push('exception: ' + JSON.stringify(m.params.exceptionDetails).slice(0, 600));
      if (m.method === 'Runtime.consoleAPICalled') this.events.push('console: ' + m.params.args.map((a) => a.value).join(' '));
    });
  }

  // Loads `url` and waits for the page's own start (window.qvl.ready).
  async open(url) {
    const loaded = new Promise((resolve) => {
      const listener = (m) => { if (m.method === 'Page.loadEventFired') { this.listeners.splice(this.listeners.indexOf(listener), 1); resolve(); } };
      this.listeners.push(listener);
    });
    await this.send('Page.navigate', { url });
    await loaded;
    await this.evaluate('window.qvl.ready.then(() => true)');
  }

  async reload() {
    const loaded = new Promise((resolve) => {
      const listener = (m) => { if (m.method === 'Page.loadEventFired') { this.listeners.splice(this.listeners.indexOf(listener), 1); resolve(); } };
      this.listeners.push(listener);
    });
    await this.send('Page.reload', { ignoreCache: true });
    await loaded;
    await this.evaluate('window.qvl.ready.then(() => true)');
  }

  // The value of an expression in the page (promises awaited).
  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) throw new Error(expression.slice(0, 80) + ': ' + JSON.stringify(result.exceptionDetails).slice(0, 800));
    return result.result.value;
  }

  async close() {
    try { await Promise.race([this.send('Browser.close', {}, null), new Promise((r) => setTimeout(r, 3000))]); } catch (e) { /* gone */ }
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
  }
}

// The tour of `make demo`: its lines joined, notes left out.
export function tourKeys(sourceDir) {
  return fs.readFileSync(path.join(sourceDir, 'scripts/tour.keys'), 'utf8').split('\n')
    .filter((line) => !line.startsWith('#')).join('');
}
