# Wraps the CommonJS modules of an npm package into one classic script that sets a global, so
# a page or a worker can load the package without a bundler. Run with cmake -P and
#   -DPACKAGE_DIR=<package folder> -DMODULES=<a.js,lib/b.js,...> -DENTRY=<module> -DGLOBAL=<name> -DOUTPUT=<file>
string(REPLACE "," ";" MODULES "${MODULES}")
set(script "// Generated at build time from the npm package; do not edit.\n(function (global) {\n  var factories = {};\n")
foreach(module IN LISTS MODULES)
  file(READ "${PACKAGE_DIR}/${module}" content)
  string(APPEND script "  factories['${module}'] = function (module, exports, require) {\n${content}\n  };\n")
endforeach()
string(APPEND script [=[
  var cache = {};
  function resolve(from, request) {
    var parts = from.split('/').slice(0, -1).concat(request.split('/'));
    var out = [];
    for (var i = 0; i < parts.length; i++) {
      if (parts[i] === '..') out.pop();
      else if (parts[i] !== '.' && parts[i] !== '') out.push(parts[i]);
    }
    var name = out.join('/');
    return /\.js$/.test(name) ? name : name + '.js';
  }
  function load(name) {
    if (cache[name]) return cache[name].exports;
    if (!factories[name]) throw new Error('Missing bundled module ' + name);
    var module = { exports: {} };
    cache[name] = module;
    factories[name](module, module.exports, function (request) { return load(resolve(name, request)); });
    return module.exports;
  }
]=])
string(APPEND script "  global['${GLOBAL}'] = load('${ENTRY}');\n})(typeof self !== 'undefined' ? self : this);\n")
file(WRITE "${OUTPUT}" "${script}")
