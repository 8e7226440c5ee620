// The dashboard: one tile per receiver, kept up to date from the bridge's
// WebSocket; preset and FBK controls send through the HTTP API.
'use strict';

const tiles = new Map();  // id -> {tile, channels: [{root, meter, fill, preset, fbk, gain}]}
const tileTemplate = document.getElementById('tile-template');
const channelTemplate = document.getElementById('channel-template');
const main = document.getElementById('tiles');
const filter = document.getElementById('filter');
const tokenInput = document.getElementById('token');
tokenInput.value = sessionStorage.getItem('km730s-token') || '';
tokenInput.addEventListener('change', () => sessionStorage.setItem('km730s-token', tokenInput.value));

function makeTile(id) {
  const tile = tileTemplate.content.firstElementChild.cloneNode(true);
  tile.dataset.receiver = id;
  const channels = [];
  for (const letter of ['A', 'B']) {
    const root = channelTemplate.content.firstElementChild.cloneNode(true);
    root.dataset.channel = letter;
    root.querySelector('.letter').textContent = letter;
    const preset = root.querySelector('.preset');
    for (let n = 1; n <= 10; n++) preset.add(new Option(String(n), String(n - 1)));
    preset.addEventListener('change', () => send(id, 'preset', {channel: letter, slot: Number(preset.value)}));
    const fbk = root.querySelector('.fbk');
    fbk.addEventListener('change', () => send(id, 'fbk', {channel: letter, on: fbk.checked}));
    tile.querySelector('.channels').appendChild(root);
    channels.push({root, meter: root.querySelector('.meter'), fill: root.querySelector('.fill'), preset, fbk,
                   gain: root.querySelector('.gain')});
  }
  const entry = {tile, channels, summary: null};
  tiles.set(id, entry);
  insertSorted(entry);
  return entry;
}

function insertSorted(entry) {
  const id = entry.tile.dataset.receiver;
  const after = [...tiles.keys()].sort(compareIds).find((other) => compareIds(other, id) > 0 && tiles.get(other).tile.isConnected);
  main.insertBefore(entry.tile, after ? tiles.get(after).tile : null);
}

function compareIds(a, b) {
  const pa = a.split('.').map(Number), pb = b.split('.').map(Number);
  for (let i = 0; i < 4; i++) if (pa[i] !== pb[i]) return pa[i] - pb[i];
  return 0;
}

function tileFor(id) { return tiles.get(id) || makeTile(id); }

function setLevel(entry, levels) {
  entry.channels.forEach((c, i) => {
    const level = levels[i];
    if (c.meter.dataset.level === String(level)) return;
    c.meter.dataset.level = String(level);
    c.fill.style.width = (100 * level / 255).toFixed(1) + '%';
  });
}

function setPresence(entry, online, state) {
  entry.tile.dataset.online = online ? 'true' : 'false';
  entry.tile.dataset.state = state;
  entry.tile.querySelector('.state').textContent = state;
  for (const c of entry.channels) { c.preset.disabled = !online; c.fbk.disabled = !online; }
}

function applySummary(s) {
  const entry = tileFor(s.id);
  entry.summary = s;
  entry.tile.querySelector('.name').textContent = s.name || '(no name)';
  entry.tile.querySelector('.model').textContent = s.model;
  entry.tile.querySelector('.address').textContent = s.address + ':' + s.port;
  setPresence(entry, s.online, s.state);
  entry.channels.forEach((c, i) => {
    if (document.activeElement !== c.preset) c.preset.value = String(s.reportedPreset[i]);
    c.fbk.checked = !!s.feedback[i];
    c.gain.textContent = 'Gain ' + (-s.gain[i]) + ' dB';
  });
  setLevel(entry, s.level);
  applyFilter(entry);
  updateCounts();
}

function applyFilter(entry) {
  const text = filter.value.trim().toLowerCase();
  const s = entry.summary;
  const shown = !text || (s && ((s.name || '').toLowerCase().includes(text) || s.address.includes(text)));
  entry.tile.classList.toggle('hidden', !shown);
}

function updateCounts() {
  let online = 0;
  for (const e of tiles.values()) if (e.summary && e.summary.online) online++;
  document.getElementById('counts').textContent = online + ' of ' + tiles.size + ' online';
}

filter.addEventListener('input', () => { for (const e of tiles.values()) applyFilter(e); });

async function send(id, action, body) {
  const entry = tiles.get(id);
  const error = entry.tile.querySelector('.error');
  error.textContent = '';
  const headers = {'Content-Type': 'application/json'};
  if (tokenInput.value) headers.Authorization = 'Bearer ' + tokenInput.value;
  try {
    const response = await fetch('/api/receivers/' + encodeURIComponent(id) + '/' + action,
                                 {method: 'POST', headers, body: JSON.stringify(body)});
    if (!response.ok) {
      const answer = await response.json().catch(() => ({error: response.statusText}));
      error.textContent = answer.error || response.statusText;
      if (entry.summary) applySummary(entry.summary);  // back to what the receiver has
    }
  } catch (e) {
    error.textContent = String(e);
  }
}

const handlers = {
  receivers(m) { for (const s of m.receivers) applySummary(s); },
  summary(m) { applySummary(m.summary); },
  level(m) { setLevel(tileFor(m.id), m.level); },
  online(m) { setPresence(tileFor(m.id), m.online, m.state); updateCounts(); },
};

function connect() {
  const status = document.getElementById('connection');
  const socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
  socket.onopen = () => { status.textContent = 'live'; status.dataset.connected = 'true'; };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    const handler = handlers[message.type];
    if (handler) handler(message);
  };
  socket.onclose = () => {
    status.textContent = 'reconnecting…';
    status.dataset.connected = 'false';
    setTimeout(connect, 1000);
  };
}
connect();
