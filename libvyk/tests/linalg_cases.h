// Loader of tests/data/linalg_cases.txt (made by make_linalg_cases.py with numpy and scipy): each
// line is a key and numbers; the lines of one key are the cases of one table, in file order.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using LinalgCase = std::vector<double>;

inline const std::vector<LinalgCase>& linalg_cases(const std::string& key)
{
    static const std::map<std::string, std::vector<LinalgCase>> table = [] {
        std::map<std::string, std::vector<LinalgCase>> t;
        std::ifstream in(std::string(VYK_TEST_DATA) + "/linalg_cases.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            fields.imbue(std::locale::classic());
            std::string name;
            fields >> name;
            LinalgCase values;
            double v;
            while (fields >> v)
                values.push_back(v);
            t[name].push_back(values);
        }
        return t;
    }();
    static const std::vector<LinalgCase> none;
    auto it = table.find(key);
    return it == table.end() ? none : it->second;
}
